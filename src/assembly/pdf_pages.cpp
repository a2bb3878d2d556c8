#include "assembly/pdf_pages.h"

#include "assembly/bookmarks.h"
#include "assembly/jpeg_streams.h"
#include "assembly/page_size.h"
#include "assembly/pdf/pdf_objects.h"
#include "assembly/pdf_forms.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Left out of what a PDF entry brings, since it cannot work the same in
// the output or would run the entry's code there: JavaScript and other
// actions than going to a bound page or to a web address (/JS, /AA,
// /Launch, /GoToR, /Named ...), embedded files, the /OC of annotations
// and fields of a source whose catalog lists no optional content groups
// (nothing would say whether they show), article threads (/B), the
// structure tree, and every /Parent and /P that leads back into the
// source's page tree.

namespace quirefold {

namespace {

// Page trees, name trees and outlines nested deeper than this are taken
// for malicious: real ones are a few levels deep.
constexpr int max_depth = 64;
// Outline items of one entry, at most: a loop of items ends there.
constexpr int max_outline_items = 1 << 20;

// What a page takes from the nodes above it where it has none of its own.
constexpr std::size_t inheritable_count = 4;
using inherited_items = std::array<pdf_obj*, inheritable_count>;
pdf_obj* inheritable(std::size_t index) {
  static pdf_obj* const keys[inheritable_count] = {PDF_NAME(Resources), PDF_NAME(MediaBox),
                                                   PDF_NAME(CropBox), PDF_NAME(Rotate)};
  return keys[index];
}

struct found_page {
  pdf_obj* page;
  inherited_items inherited;
};

// The pages of `source`'s page tree, in order, each with what it
// inherits. Its own walk, not MuPDF's: that trusts /Count, and a tree
// that claims billions of pages made it allocate for each of them.
std::vector<found_page> find_pages(pdf_document* source) {
  pdf_obj* const top = pdf::get(pdf::root(source), PDF_NAME(Pages));
  struct level {
    pdf_obj* kids;
    int next;
    int count;
    inherited_items inherited;
  };
  std::vector<level> stack;
  std::unordered_set<int> seen;
  std::vector<found_page> pages;
  const auto enter = [&](pdf_obj* node, inherited_items inherited) {
    const int num = pdf::number(node);
    if (num != 0 && !seen.insert(num).second) {
      fail(QCoreApplication::translate("document", "its page tree loops back on itself"));
    }
    if (stack.size() >= max_depth) {
      fail(QCoreApplication::translate("document",
                                       "its page tree is nested more than %1 levels deep")
               .arg(max_depth));
    }
    for (std::size_t i = 0; i < inheritable_count; ++i) {
      if (pdf_obj* const own = pdf::get(node, inheritable(i)); own != nullptr) {
        inherited[i] = own;
      }
    }
    pdf_obj* const kids = pdf::get(node, PDF_NAME(Kids));
    stack.push_back({kids, 0, pdf::length(kids), inherited});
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

// A page goes in only where MuPDF can draw it. Its contents and the
// images and forms its resources name must be streams: a damaged "stream"
// keyword leaves a bare dictionary, and MuPDF then draws nothing of the
// page. A file that MuPDF had to repair also has every content stream
// read; the failure is then MuPDF's own reason.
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
    resources = resources != nullptr ? resources : found.inherited[0];
    pdf_obj* const xobjects = pdf::get(resources, PDF_NAME(XObject));
    const int named = mupdf_call([&](fz_context* ctx) { return pdf_dict_len(ctx, xobjects); });
    for (int i = 0; i < named; ++i) {
      pdf_obj* const xobject =
          mupdf_call([&](fz_context* ctx) { return pdf_dict_get_val(ctx, xobjects, i); });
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

// Whether readers take the page's size as it is (see page_size.h).
bool fits_as_it_is(const found_page& found) {
  pdf_obj* media = pdf::get(found.page, PDF_NAME(MediaBox));
  pdf_obj* crop = pdf::get(found.page, PDF_NAME(CropBox));
  media = media != nullptr ? media : found.inherited[1];
  crop = crop != nullptr ? crop : found.inherited[2];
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

// What an annotation led to before it was taken off the source's object.
struct saved_action {
  obj_owner dest;
  obj_owner action;
};

struct entry_copy {
  pdf_document* doc;
  pdf_document* source;
  graft_map_owner map;
  std::vector<found_page> found;
  std::vector<obj_owner> pages;                        // the new pages, in order
  std::unordered_map<int, int> index_of;               // source page object number: its index
  std::unordered_map<pdf_obj*, saved_action> actions;  // by the source's annotation
  std::unordered_map<std::string, pdf_obj*> names;     // named destinations
  bool names_read = false;
  bool layers = false;  // the source's catalog lists optional content groups
};

obj_owner graft(entry_copy& copy, pdf_obj* obj) {
  return obj_owner(mupdf_call(
      [&](fz_context* ctx) { return pdf_graft_mapped_object(ctx, copy.map.get(), obj); }));
}

obj_owner keep(pdf_obj* obj) {
  return obj_owner(mupdf_call([&](fz_context* ctx) { return pdf_keep_obj(ctx, obj); }));
}

pdf_obj* resolved(pdf_obj* obj) {
  return mupdf_call([&](fz_context* ctx) { return pdf_resolve_indirect(ctx, obj); });
}

// A name or string as the key of the named destinations.
std::string name_key(pdf_obj* name) {
  const char* text = nullptr;
  size_t size = 0;
  mupdf_call([&](fz_context* ctx) {
    if (pdf_is_name(ctx, name)) {
      text = pdf_to_name(ctx, name);
      size = strlen(text);
    } else if (pdf_is_string(ctx, name)) {
      text = pdf_to_str_buf(ctx, name);
      size = pdf_to_str_len(ctx, name);
    }
  });
  return text == nullptr ? std::string() : std::string(text, size);
}

// Reads the source's named destinations once, from the /Dests name tree
// and the older /Dests dictionary, walking the tree at most max_depth
// levels deep and each node once.
void read_names(entry_copy& copy) {
  copy.names_read = true;
  pdf_obj* const root = pdf::root(copy.source);
  pdf_obj* const old = pdf::get(root, PDF_NAME(Dests));
  const int old_count =
      pdf::is_dict(old) ? mupdf_call([&](fz_context* ctx) { return pdf_dict_len(ctx, old); }) : 0;
  for (int i = 0; i < old_count; ++i) {
    pdf_obj* const key = mupdf_call([&](fz_context* ctx) { return pdf_dict_get_key(ctx, old, i); });
    pdf_obj* const value =
        mupdf_call([&](fz_context* ctx) { return pdf_dict_get_val(ctx, old, i); });
    copy.names.emplace(name_key(key), value);
  }
  std::vector<std::pair<pdf_obj*, int>> nodes{
      {pdf::get(pdf::get(root, PDF_NAME(Names)), PDF_NAME(Dests)), 0}};
  std::unordered_set<int> seen;
  while (!nodes.empty()) {
    const auto [node, depth] = nodes.back();
    nodes.pop_back();
    const int num = pdf::number(node);
    if (!pdf::is_dict(node) || depth > max_depth || (num != 0 && !seen.insert(num).second)) {
      continue;
    }
    pdf_obj* const pairs = pdf::get(node, PDF_NAME(Names));
    const int count = pdf::length(pairs);
    for (int i = 0; i + 1 < count; i += 2) {
      copy.names.emplace(name_key(pdf::at(pairs, i)), pdf::at(pairs, i + 1));
    }
    pdf_obj* const kids = pdf::get(node, PDF_NAME(Kids));
    for (int i = pdf::length(kids) - 1; i >= 0; --i) {
      nodes.emplace_back(pdf::at(kids, i), depth + 1);
    }
  }
}

// The destination `dest` of the source, re-pointed to its page's new
// place; empty where it leads to no page of the entry.
obj_owner retarget(entry_copy& copy, pdf_obj* dest) {
  // A name leads to an array, or to a dictionary whose /D is one.
  for (int hop = 0; hop < 3 && dest != nullptr && !pdf::is_array(dest); ++hop) {
    if (pdf::is_dict(dest)) {
      dest = pdf::get(dest, PDF_NAME(D));
      continue;
    }
    if (!copy.names_read) {
      read_names(copy);
    }
    const auto named = copy.names.find(name_key(dest));
    dest = named == copy.names.end() ? nullptr : named->second;
  }
  if (!pdf::is_array(dest) || pdf::length(dest) == 0) {
    return {};
  }
  pdf_obj* const target = pdf::at(dest, 0);
  int index = -1;
  if (const int num = pdf::number(target); num != 0) {
    const auto found = copy.index_of.find(num);
    index = found == copy.index_of.end() ? -1 : found->second;
  } else if (mupdf_call([&](fz_context* ctx) { return pdf_is_int(ctx, target) != 0; })) {
    index = mupdf_call([&](fz_context* ctx) { return pdf_to_int(ctx, target); });
  }
  if (index < 0 || index >= static_cast<int>(copy.pages.size())) {
    return {};
  }
  obj_owner out = pdf::new_array(copy.doc);
  pdf::push(out.get(), copy.pages[static_cast<std::size_t>(index)].get());
  const int count = pdf::length(dest);
  for (int i = 1; i < count; ++i) {
    // The view: a name and numbers, nothing that leads elsewhere.
    pdf_obj* const item = resolved(pdf::at(dest, i));
    const bool plain = !pdf::is_dict(item) && !pdf::is_array(item);
    pdf::push(out.get(), plain && item != nullptr ? item : PDF_NULL);
  }
  if (count == 1) {
    pdf::push(out.get(), PDF_NAME(Fit));
  }
  return out;
}

// Where a link, button or outline item of the source leads, put on `to`:
// a destination within the entry re-pointed, a web address kept. Returns
// whether it still leads somewhere.
bool carry_action(entry_copy& copy, pdf_obj* dest, pdf_obj* action, pdf_obj* to) {
  if (dest == nullptr && pdf::is_dict(action)) {
    pdf_obj* const kind = pdf::get(action, PDF_NAME(S));
    if (pdf::is_name(kind, PDF_NAME(GoTo))) {
      dest = pdf::get(action, PDF_NAME(D));
    } else if (pdf::is_name(kind, PDF_NAME(URI))) {
      const obj_owner uri(
          mupdf_call([&](fz_context* ctx) { return pdf_new_dict(ctx, copy.doc, 2); }));
      pdf::put(uri.get(), PDF_NAME(S), PDF_NAME(URI));
      const obj_owner address = graft(copy, pdf::get(action, PDF_NAME(URI)));
      pdf::put(uri.get(), PDF_NAME(URI), address.get());
      pdf::put(to, PDF_NAME(A), uri.get());
      return true;
    }
  }
  if (dest == nullptr) {
    return false;
  }
  const obj_owner target = retarget(copy, dest);
  if (target == nullptr) {
    return false;
  }
  pdf::put(to, PDF_NAME(Dest), target.get());
  return true;
}

// Takes off each annotation of the source what must not be copied with
// it, keeping where it led for carry_action: done for all of them before
// any is copied, since copying one copies those it names.
void strip_annotations(entry_copy& copy) {
  for (const found_page& found : copy.found) {
    pdf_obj* const annots = pdf::get(found.page, PDF_NAME(Annots));
    const int count = pdf::length(annots);
    for (int i = 0; i < count; ++i) {
      pdf_obj* const annot = resolved(pdf::at(annots, i));
      if (!pdf::is_dict(annot) || copy.actions.count(annot) != 0) {
        continue;
      }
      copy.actions.emplace(annot, saved_action{keep(pdf::get(annot, PDF_NAME(Dest))),
                                               keep(pdf::get(annot, PDF_NAME(A)))});
      for (pdf_obj* key : {PDF_NAME(P), PDF_NAME(Dest), PDF_NAME(A), PDF_NAME(AA)}) {
        pdf::remove(annot, key);
      }
      if (!copy.layers) {
        pdf::remove(annot, PDF_NAME(OC));
      }
    }
  }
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
  for (std::size_t index = 0; index < copy.found.size(); ++index) {
    const found_page& found = copy.found[index];
    const obj_owner page(
        mupdf_call([&](fz_context* ctx) { return pdf_new_dict(ctx, copy.doc, 8); }));
    pdf::put(page.get(), PDF_NAME(Type), PDF_NAME(Page));
    for (pdf_obj* key : copied) {
      pdf_obj* value = pdf::get(found.page, key);
      for (std::size_t i = 0; value == nullptr && i < inheritable_count; ++i) {
        if (key == inheritable(i)) {
          value = found.inherited[i];
        }
      }
      if (value != nullptr) {
        const obj_owner grafted = graft(copy, value);
        pdf::put(page.get(), key, grafted.get());
      }
    }
    for (const char* key : copied_by_name) {
      pdf_obj* const value =
          mupdf_call([&](fz_context* ctx) { return pdf_dict_gets(ctx, found.page, key); });
      if (value != nullptr) {
        const obj_owner grafted = graft(copy, value);
        mupdf_call([&](fz_context* ctx) { pdf_dict_puts(ctx, page.get(), key, grafted.get()); });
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

void copy_annotations(entry_copy& copy) {
  for (std::size_t index = 0; index < copy.found.size(); ++index) {
    pdf_obj* const annots = pdf::get(copy.found[index].page, PDF_NAME(Annots));
    const int count = pdf::length(annots);
    if (count == 0) {
      continue;
    }
    pdf_obj* const page = copy.pages[index].get();
    const obj_owner kept = pdf::new_array(copy.doc);
    for (int i = 0; i < count; ++i) {
      pdf_obj* const listed = pdf::at(annots, i);
      pdf_obj* const annot = resolved(listed);
      const auto saved = copy.actions.find(annot);
      if (saved == copy.actions.end()) {
        continue;
      }
      pdf_obj* const dest = saved->second.dest.get();
      pdf_obj* const action = saved->second.action.get();
      const bool link = pdf::is_name(pdf::get(annot, PDF_NAME(Subtype)), PDF_NAME(Link));
      if (link && dest == nullptr && action == nullptr) {
        continue;
      }
      const obj_owner annot_copy = graft(copy, listed);
      // A link that leads nowhere in the output is left out; another
      // annotation stays without its action.
      if (!carry_action(copy, dest, action, annot_copy.get()) && link) {
        continue;
      }
      pdf::put(annot_copy.get(), PDF_NAME(P), page);
      pdf::push(kept.get(), annot_copy.get());
    }
    if (pdf::length(kept.get()) > 0) {
      pdf::put(page, PDF_NAME(Annots), kept.get());
    }
  }
}

// The source's outline items from `item` on, `depth` levels down, each
// item once and at most `budget` in all.
void read_outline(entry_copy& copy, pdf_obj* item, int depth, std::vector<outline_node>& into,
                  int& budget, std::unordered_set<int>& seen) {
  if (depth > max_depth) {
    return;
  }
  for (; pdf::is_dict(item) && budget > 0; item = pdf::get(item, PDF_NAME(Next))) {
    const int num = pdf::number(item);
    if (num != 0 && !seen.insert(num).second) {
      return;
    }
    --budget;
    outline_node node;
    node.title = pdf::text(pdf::get(item, PDF_NAME(Title)));
    node.open = mupdf_call([&](fz_context* ctx) {
                  return pdf_dict_get_int(ctx, item, PDF_NAME(Count));
                }) >= 0;
    // Carried onto a scratch object whose /Dest then leads the item.
    const obj_owner scratch(
        mupdf_call([&](fz_context* ctx) { return pdf_new_dict(ctx, copy.doc, 2); }));
    if (carry_action(copy, pdf::get(item, PDF_NAME(Dest)), pdf::get(item, PDF_NAME(A)),
                     scratch.get())) {
      pdf_obj* const dest = pdf::get(scratch.get(), PDF_NAME(Dest));
      node.dest = keep(dest);
      node.action = keep(pdf::get(scratch.get(), PDF_NAME(A)));
    }
    read_outline(copy, pdf::get(item, PDF_NAME(First)), depth + 1, node.children, budget, seen);
    into.push_back(std::move(node));
  }
}

// `dict`'s array `key`, made where it is none.
pdf_obj* array_in(pdf_document* doc, pdf_obj* dict, pdf_obj* key) {
  if (pdf_obj* const found = pdf::get(dict, key); pdf::is_array(found)) {
    return found;
  }
  pdf::put(dict, key, pdf::new_array(doc).get());
  return pdf::get(dict, key);
}

// The object numbers that `list` holds.
std::unordered_set<int> numbers_in(pdf_obj* list) {
  std::unordered_set<int> numbers;
  for (int i = 0, count = pdf::length(list); i < count; ++i) {
    numbers.insert(pdf::number(pdf::at(list, i)));
  }
  return numbers;
}

// The source's optional content groups join the output's, its hidden
// ones hidden there too: without them, every layer of its pages shows.
// The groups are grafted through the pages' map, so that what the pages
// name are the groups listed. Written into the output's catalog, which
// a spooled run writes and reads back with the pages.
// MuPDF 1.21 tells layers apart by their contents, not by their objects:
// two entries' groups that are equal dictionaries (the same PDF bound twice,
// two files' "Layer 1") would share one state there, and a hidden one show.
// A private key naming the group's own object keeps every carried group
// distinct; readers pass over keys they do not know.
void keep_distinct(pdf_obj* group) {
  const int number = pdf::number(group);
  mupdf_call([&](fz_context* ctx) {
    pdf_dict_puts_drop(ctx, group, "QuirefoldLayer", pdf_new_int(ctx, number));
  });
}

void join_layers(entry_copy& copy) {
  pdf_obj* const from = pdf::get(pdf::root(copy.source), PDF_NAME(OCProperties));
  pdf_obj* const groups = pdf::get(from, PDF_NAME(OCGs));
  const int count = pdf::length(groups);
  if (count == 0) {
    return;
  }
  pdf_obj* const root = pdf::root(copy.doc);
  if (!pdf::is_dict(pdf::get(root, PDF_NAME(OCProperties)))) {
    pdf::put(root, PDF_NAME(OCProperties), pdf::new_dict_object(copy.doc).get());
  }
  pdf_obj* const into = pdf::get(root, PDF_NAME(OCProperties));
  pdf_obj* const listed = array_in(copy.doc, into, PDF_NAME(OCGs));
  if (!pdf::is_dict(pdf::get(into, PDF_NAME(D)))) {
    const obj_owner config(
        mupdf_call([&](fz_context* ctx) { return pdf_new_dict(ctx, copy.doc, 4); }));
    pdf::put(into, PDF_NAME(D), config.get());
  }
  pdf_obj* const into_config = pdf::get(into, PDF_NAME(D));
  pdf_obj* const hidden = array_in(copy.doc, into_config, PDF_NAME(OFF));
  std::unordered_set<int> in_listed = numbers_in(listed);
  std::unordered_set<int> in_hidden = numbers_in(hidden);
  // Groups must be indirect: content names them by reference.
  const auto add = [&](pdf_obj* group, pdf_obj* list, std::unordered_set<int>& numbers) {
    if (pdf::number(group) == 0 || !pdf::is_dict(group)) {
      return;
    }
    const obj_owner grafted = graft(copy, group);
    if (numbers.insert(pdf::number(grafted.get())).second) {
      pdf::push(list, grafted.get());
      if (list == listed) {
        keep_distinct(grafted.get());
      }
    }
  };
  pdf_obj* const config = pdf::get(from, PDF_NAME(D));
  // The output's base state is ON: a source whose groups start OFF has
  // each one that its /ON does not name listed as OFF.
  const bool base_off = pdf::is_name(pdf::get(config, PDF_NAME(BaseState)), PDF_NAME(OFF));
  const std::unordered_set<int> shown = numbers_in(pdf::get(config, PDF_NAME(ON)));
  for (int i = 0; i < count; ++i) {
    pdf_obj* const group = pdf::at(groups, i);
    add(group, listed, in_listed);
    if (base_off && shown.count(pdf::number(group)) == 0) {
      add(group, hidden, in_hidden);
    }
  }
  if (!base_off) {
    pdf_obj* const off = pdf::get(config, PDF_NAME(OFF));
    for (int i = 0, off_count = pdf::length(off); i < off_count; ++i) {
      add(pdf::at(off, i), hidden, in_hidden);
    }
  }
  // How a reader lists the layers, which go together, which are locked.
  for (pdf_obj* key : {PDF_NAME(Order), PDF_NAME(RBGroups), PDF_NAME(Locked)}) {
    pdf_obj* const items = pdf::get(config, key);
    if (!pdf::is_array(items) || pdf::length(items) == 0) {
      continue;
    }
    const obj_owner grafted = graft(copy, items);
    pdf_obj* const joined = array_in(copy.doc, into_config, key);
    for (int i = 0, item_count = pdf::length(grafted.get()); i < item_count; ++i) {
      pdf::push(joined, pdf::at(grafted.get(), i));
    }
  }
}

int copy_outline(entry_copy& copy, const QString& title) {
  outline_node entry;
  entry.title = title;
  int budget = max_outline_items;
  std::unordered_set<int> seen;
  pdf_obj* const outlines = pdf::get(pdf::root(copy.source), PDF_NAME(Outlines));
  read_outline(copy, pdf::get(outlines, PDF_NAME(First)), 0, entry.children, budget, seen);
  if (entry.children.empty()) {
    return 0;
  }
  entry.dest = whole_page_destination(copy.doc, copy.pages.front().get());
  return write_outline_item(copy.doc, entry);
}

}  // namespace

std::optional<int> append_pdf_pages(pdf_document* doc, pdf_document* source, const QString& title) {
  entry_copy copy{doc, source, {}, find_pages(source), {}, {}, {}, {}, false, false};
  copy.layers = pdf::length(pdf::get(pdf::get(pdf::root(source), PDF_NAME(OCProperties)),
                                     PDF_NAME(OCGs))) > 0;
  // Whatever reads the source's pages after this allocates for those
  // found, not for what its /Count claims.
  mupdf_call([&](fz_context* ctx) {
    pdf_dict_put_int(ctx,
                     pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, source), PDF_NAME(Root)),
                                  PDF_NAME(Pages)),
                     PDF_NAME(Count), static_cast<int64_t>(copy.found.size()));
  });
  check_pages(source, copy.found);
  if (!std::all_of(copy.found.begin(), copy.found.end(), fits_as_it_is)) {
    return std::nullopt;
  }
  // JPEG data that some readers do not decode is stored without loss, as
  // for every other entry.
  mend_jpeg_images(source, false);
  // One map per entry: what several pages share is copied once.
  copy.map.reset(mupdf_call([&](fz_context* ctx) { return pdf_new_graft_map(ctx, doc); }));
  strip_annotations(copy);
  strip_form_fields(source, copy.layers);
  copy_pages(copy);
  copy_annotations(copy);
  join_form_fields(doc, source, copy.map.get());
  join_layers(copy);
  return copy_outline(copy, title);
}

}  // namespace quirefold
