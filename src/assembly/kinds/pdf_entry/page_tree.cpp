#include "assembly/kinds/pdf_entry/page_tree.h"

#include "assembly/pdf/page_size.h"
#include "assembly/pdf/pdf_objects.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace quirefold {

namespace {

// `node`'s own values of what pages inherit, over those it inherits.
inherited_items own_over(pdf_obj* node, inherited_items inherited) {
  const auto take = [node](pdf_obj* key, pdf_obj*& item) {
    if (pdf_obj* const own = pdf::get(node, key); own != nullptr) {
      item = own;
    }
  };
  take(PDF_NAME(Resources), inherited.resources);
  take(PDF_NAME(MediaBox), inherited.media_box);
  take(PDF_NAME(CropBox), inherited.crop_box);
  take(PDF_NAME(Rotate), inherited.rotate);
  return inherited;
}

// The inherited value of `key`, where it is one that pages inherit.
pdf_obj* inherited_value(const inherited_items& inherited, pdf_obj* key) {
  if (key == PDF_NAME(Resources)) {
    return inherited.resources;
  }
  if (key == PDF_NAME(MediaBox)) {
    return inherited.media_box;
  }
  if (key == PDF_NAME(CropBox)) {
    return inherited.crop_box;
  }
  if (key == PDF_NAME(Rotate)) {
    return inherited.rotate;
  }
  return nullptr;
}

}  // namespace

// Its own walk, not MuPDF's: that trusts /Count, and a tree that claims
// billions of pages made it allocate for each of them.
std::vector<found_page> find_pages(pdf_document* source) {
  pdf_obj* const top = pdf::page_tree(source);
  struct level {
    pdf_obj* kids;
    int next;
    int count;
    inherited_items inherited;
  };
  std::vector<level> stack;
  pdf::visited_nodes visited;
  std::vector<found_page> pages;
  const auto enter = [&](pdf_obj* node, const inherited_items& inherited) {
    // A node listed again, as a loop back up lists it, adds no page:
    // readers show the pages it led to once.
    if (visited.again(node)) {
      return;
    }
    if (stack.size() >= pdf::max_tree_depth) {
      fail(QCoreApplication::translate("document",
                                       "its page tree is nested more than %1 levels deep")
               .arg(pdf::max_tree_depth));
    }
    pdf_obj* const kids = pdf::get(node, PDF_NAME(Kids));
    stack.push_back({kids, 0, pdf::length(kids), own_over(node, inherited)});
  };
  if (!pdf::is_dict(top)) {
    fail(QCoreApplication::translate("document", "it has no page that MuPDF can read"));
  }
  enter(top, {});
  while (!stack.empty()) {
    level& current = stack.back();
    if (current.next == current.count) {
      stack.pop_back();
      continue;
    }
    pdf_obj* const kid = pdf::at(current.kids, current.next++);
    const inherited_items inherited = current.inherited;
    if (!pdf::is_dict(kid)) {
      fail(QCoreApplication::translate("document",
                                       "its page tree holds an object that is not a page"));
    }
    pdf_obj* const type = pdf::get(kid, PDF_NAME(Type));
    const bool node =
        pdf::is_name(type, PDF_NAME(Pages)) ||
        (!pdf::is_name(type, PDF_NAME(Page)) && pdf::is_array(pdf::get(kid, PDF_NAME(Kids))));
    if (node) {
      enter(kid, inherited);
    } else {
      pages.push_back({kid, inherited});
    }
  }
  if (pages.empty()) {
    fail(QCoreApplication::translate("document", "it has no page that MuPDF can read"));
  }
  return pages;
}

// A damaged "stream" keyword leaves a bare dictionary, and MuPDF then
// draws nothing of the page. The failure of a repaired file's content
// stream is MuPDF's own reason.
void check_pages(pdf_document* source, const std::vector<found_page>& pages) {
  const bool repaired =
      mupdf_call([&](fz_context* ctx) { return pdf_was_repaired(ctx, source) != 0; });
  for (std::size_t number = 1; number <= pages.size(); ++number) {
    const found_page& found = pages[number - 1];
    pdf_obj* const contents = pdf::get(found.page, PDF_NAME(Contents));
    const bool several = pdf::is_array(contents);
    const int count = several ? pdf::length(contents) : 1;
    for (int i = 0; i < count; ++i) {
      pdf_obj* const stream = several ? pdf::at(contents, i) : contents;
      if (stream == nullptr) {
        continue;
      }
      if (!pdf::is_stream(stream)) {
        fail(QCoreApplication::translate("document",
                                         "page %1 cannot be drawn: its contents are damaged")
                 .arg(number));
      }
      if (repaired) {
        const buffer_owner data(
            mupdf_call([&](fz_context* ctx) { return pdf_load_stream(ctx, stream); }));
      }
    }
    pdf_obj* resources = pdf::get(found.page, PDF_NAME(Resources));
    resources = resources != nullptr ? resources : found.inherited.resources;
    pdf_obj* const xobjects = pdf::get(resources, PDF_NAME(XObject));
    const int named = pdf::entries(xobjects);
    for (int i = 0; i < named; ++i) {
      pdf_obj* const xobject = pdf::value_at(xobjects, i);
      if (xobject != nullptr && !pdf::is_stream(xobject)) {
        const char* const name = mupdf_call(
            [&](fz_context* ctx) { return pdf_to_name(ctx, pdf_dict_get_key(ctx, xobjects, i)); });
        fail(
            QCoreApplication::translate(
                "document", "page %1 cannot be drawn: the image or form \"%2\" it shows is damaged")
                .arg(number)
                .arg(QString::fromUtf8(name)));
      }
    }
  }
}

bool fits_as_it_is(const found_page& found) {
  pdf_obj* media = pdf::get(found.page, PDF_NAME(MediaBox));
  pdf_obj* crop = pdf::get(found.page, PDF_NAME(CropBox));
  media = media != nullptr ? media : found.inherited.media_box;
  crop = crop != nullptr ? crop : found.inherited.crop_box;
  // The box as MuPDF 1.21 reads it (pdf_page_obj_transform): an empty or
  // missing media box is Letter; a crop box counts where it is not empty,
  // and one beside the media box leaves the sliver between the two; a box
  // under 1 pt becomes 1 x 1 pt.
  fz_rect box = mupdf_call([&](fz_context* ctx) { return pdf_to_rect(ctx, media); });
  if (fz_is_empty_rect(box)) {
    box = fz_make_rect(0, 0, 612, 792);
  }
  const fz_rect cropped = mupdf_call([&](fz_context* ctx) { return pdf_to_rect(ctx, crop); });
  if (!fz_is_empty_rect(cropped)) {
    box = fz_intersect_rect(box, cropped);
  }
  box = {std::min(box.x0, box.x1), std::min(box.y0, box.y1), std::max(box.x0, box.x1),
         std::max(box.y0, box.y1)};
  if (box.x1 - box.x0 < 1 || box.y1 - box.y0 < 1) {
    box = fz_unit_rect;
  }
  // Readers' limits are on the box itself; /UserUnit is the way past them.
  float scale = 1.0f;
  fit_page(box, scale);
  return scale == 1.0f;
}

void copy_pages(entry_copy& copy) {
  // What pdf_graft_mapped_page copies of a page, and what else shows it
  // (its transparency group) or belongs to it alone.
  static pdf_obj* const copied[] = {PDF_NAME(Contents), PDF_NAME(Resources), PDF_NAME(MediaBox),
                                    PDF_NAME(CropBox),  PDF_NAME(BleedBox),  PDF_NAME(TrimBox),
                                    PDF_NAME(ArtBox),   PDF_NAME(Rotate),    PDF_NAME(UserUnit),
                                    PDF_NAME(Group),    PDF_NAME(Dur),       PDF_NAME(Trans),
                                    PDF_NAME(Metadata)};
  // Names MuPDF has no constant for.
  static const char* const copied_by_name[] = {"Tabs", "BoxColorInfo"};
  copy.first_page = pdf::claimed_pages(copy.doc);
  for (std::size_t index = 0; index < copy.found.size(); ++index) {
    const found_page& found = copy.found[index];
    const obj_owner page(
        mupdf_call([&](fz_context* ctx) { return pdf_new_dict(ctx, copy.doc, 8); }));
    pdf::put(page.get(), PDF_NAME(Type), PDF_NAME(Page));
    for (pdf_obj* key : copied) {
      pdf_obj* value = pdf::get(found.page, key);
      if (value == nullptr) {
        value = inherited_value(found.inherited, key);
      }
      if (value != nullptr) {
        const obj_owner grafted = pdf::graft(copy.map.get(), value);
        pdf::put(page.get(), key, grafted.get());
      }
    }
    for (const char* key : copied_by_name) {
      pdf_obj* const value = pdf::get(found.page, key);
      if (value != nullptr) {
        const obj_owner grafted = pdf::graft(copy.map.get(), value);
        pdf::put(page.get(), key, grafted.get());
      }
    }
    obj_owner reference(
        mupdf_call([&](fz_context* ctx) { return pdf_add_object(ctx, copy.doc, page.get()); }));
    append_page(copy.doc, reference.get());
    // A page listed twice goes in twice; its links lead to the first.
    copy.index_of.emplace(pdf::number(found.page), static_cast<int>(index));
    copy.pages.push_back(std::move(reference));
  }
}

}  // namespace quirefold
