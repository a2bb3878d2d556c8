#include "assembly/kinds/pdf_entry/destinations.h"

#include "assembly/kinds/pdf_entry/entry_copy.h"
#include "assembly/pdf/pdf_objects.h"

#include <QString>

#include <cstring>
#include <vector>

namespace quirefold {

namespace {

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
  // The size is passed on because a PDF string may hold zero bytes. An object that is neither name
  // nor string gives an empty key.
  return text == nullptr ? std::string() : std::string(text, size);
}

}  // namespace

// Read from the /Dests name tree and the older /Dests dictionary.
pdf_obj* named_destinations::find(pdf_document* source, pdf_obj* name) {
  if (!read_) {
    read_ = true;
    pdf_obj* const root = pdf::root(source);
    pdf_obj* const old = pdf::get(root, PDF_NAME(Dests));
    const int old_count = pdf::is_dict(old) ? pdf::entries(old) : 0;
    for (int i = 0; i < old_count; ++i) {
      names_.emplace(name_key(pdf::key_at(old, i)), pdf::value_at(old, i));
    }
    for (const auto& [name, dest] : pdf::tree_leaves(
             pdf::get(pdf::get(root, PDF_NAME(Names)), PDF_NAME(Dests)), PDF_NAME(Names))) {
      names_.emplace(name_key(name), dest);
    }
  }
  const auto named = names_.find(name_key(name));
  return named == names_.end() ? nullptr : named->second;
}

namespace {

// The explicit destination `dest` (an array) leads to: `dest`, or what a
// name or a dictionary's /D leads to; null for none.
pdf_obj* explicit_destination(entry_copy& copy, pdf_obj* dest) {
  for (int hop = 0; hop < 3 && dest != nullptr && !pdf::is_array(dest); ++hop) {
    dest = pdf::is_dict(dest) ? pdf::get(dest, PDF_NAME(D)) : copy.names.find(copy.source, dest);
  }
  return pdf::is_array(dest) && pdf::length(dest) > 0 ? dest : nullptr;
}

// The index among the found pages of `target`, a page object or a page
// number; -1 for none of them.
int found_index(const entry_copy& copy, pdf_obj* target) {
  int index = -1;
  if (const int num = pdf::number(target); num != 0) {
    const auto found = copy.index_of.find(num);
    index = found == copy.index_of.end() ? -1 : found->second;
  } else if (mupdf_call([&](fz_context* ctx) { return pdf_is_int(ctx, target) != 0; })) {
    index = pdf::to_int(target);
  }
  return index >= 0 && index < static_cast<int>(copy.pages.size()) ? index : -1;
}

// The file attachment annotation that a /GoToE target's /P (a page number
// or a destination) and /A (the index among the page's annotations, or
// its /NM) name, put in `out_target` as the output names it: its page's
// new number and its name, given one where it has none. False where the
// source holds none such.
bool put_attachment_annotation(entry_copy& copy, pdf_obj* target, pdf_obj* out_target) {
  pdf_obj* page = pdf::get(target, PDF_NAME(P));
  if (!mupdf_call([&](fz_context* ctx) { return pdf_is_int(ctx, page) != 0; })) {
    pdf_obj* const dest = explicit_destination(copy, page);
    page = dest != nullptr ? pdf::at(dest, 0) : nullptr;
  }
  const int index = page != nullptr ? found_index(copy, page) : -1;
  if (index < 0) {
    return false;
  }
  pdf_obj* const which = pdf::get(target, PDF_NAME(A));
  const std::vector<pdf_obj*> annots =
      pdf::items(pdf::get(copy.found[static_cast<std::size_t>(index)].page, PDF_NAME(Annots)));
  pdf_obj* listed = nullptr;
  if (mupdf_call([&](fz_context* ctx) { return pdf_is_int(ctx, which) != 0; })) {
    const int at = pdf::to_int(which);
    listed = at >= 0 && at < static_cast<int>(annots.size()) ? annots[static_cast<std::size_t>(at)]
                                                             : nullptr;
  } else if (const QString name = pdf::text(which); !name.isEmpty()) {
    for (pdf_obj* annot : annots) {
      if (pdf::text(pdf::get(annot, "NM")) == name) {
        listed = annot;
        break;
      }
    }
  }
  if (listed == nullptr || pdf::number(listed) == 0 ||
      !pdf::is_name(pdf::get(listed, PDF_NAME(Subtype)), PDF_NAME(FileAttachment))) {
    return false;
  }
  // The copy that its page will list too (one map per entry).
  const obj_owner annot_copy = pdf::graft(copy.map.get(), listed);
  QString name = pdf::text(pdf::get(annot_copy.get(), "NM"));
  if (name.isEmpty()) {
    // A name for readers' links alone, never shown.
    name = QStringLiteral("attached file ") + QString::number(pdf::number(listed));
    pdf::put_text(annot_copy.get(), "NM", name);
  }
  pdf::put_int(out_target, PDF_NAME(P), copy.first_page + index);
  pdf::put_text(out_target, PDF_NAME(A), name);
  return true;
}

// A /GoToE `action` into a file attached to the source, made anew for the
// output: its target the attachment under its name there (or the file
// attachment annotation on its page there), the place in it where that is
// plain (a name, or a page number and its view). Empty where it leads
// elsewhere: into another file (/F), up to the entry's parent, or to a
// file or annotation the source does not hold.
obj_owner embedded_goto(entry_copy& copy, pdf_obj* action) {
  pdf_obj* const target = pdf::get(action, PDF_NAME(T));
  if (pdf::get(action, PDF_NAME(F)) != nullptr || !pdf::is_dict(target) ||
      !pdf::is_name(pdf::get(target, PDF_NAME(R)), PDF_NAME(C))) {
    return {};
  }
  const obj_owner out_target = pdf::new_dict(copy.doc);
  pdf::put(out_target.get(), PDF_NAME(R), PDF_NAME(C));
  if (pdf::get(target, PDF_NAME(N)) != nullptr) {
    const auto named = copy.attachment_names.find(pdf::text(pdf::get(target, PDF_NAME(N))));
    if (named == copy.attachment_names.end()) {
      return {};
    }
    pdf::put_text(out_target.get(), PDF_NAME(N), named->second);
  } else if (!put_attachment_annotation(copy, target, out_target.get())) {
    return {};
  }
  // Further down, the attachment's own attachments: as they are.
  if (pdf_obj* const inner = pdf::get(target, PDF_NAME(T)); pdf::is_dict(inner)) {
    const obj_owner grafted = pdf::graft(copy.map.get(), inner);
    pdf::put(out_target.get(), PDF_NAME(T), grafted.get());
  }
  obj_owner out = pdf::new_dict(copy.doc);
  pdf::put_name(out.get(), PDF_NAME(S), "GoToE");
  pdf::put(out.get(), PDF_NAME(T), out_target.get());
  pdf_obj* const dest = pdf::resolved(pdf::get(action, PDF_NAME(D)));
  const bool plain_dest =
      mupdf_call(
          [&](fz_context* ctx) { return pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest); }) ||
      (pdf::is_array(dest) && pdf::length(dest) > 0 && mupdf_call([&](fz_context* ctx) {
         return pdf_is_int(ctx, pdf_array_get(ctx, dest, 0)) != 0;
       }));
  if (plain_dest) {
    const obj_owner grafted = pdf::graft(copy.map.get(), dest);
    pdf::put(out.get(), PDF_NAME(D), grafted.get());
  }
  if (pdf_obj* const window = pdf::get(action, PDF_NAME(NewWindow));
      mupdf_call([&](fz_context* ctx) { return pdf_is_bool(ctx, window) != 0; })) {
    pdf::put(out.get(), PDF_NAME(NewWindow), window);
  }
  return out;
}

}  // namespace

obj_owner retarget(entry_copy& copy, pdf_obj* dest) {
  // A name leads to an array, or to a dictionary whose /D is one.
  dest = explicit_destination(copy, dest);
  const int index = dest != nullptr ? found_index(copy, pdf::at(dest, 0)) : -1;
  if (index < 0) {
    return {};
  }
  obj_owner out = pdf::new_array(copy.doc);
  pdf::push(out.get(), copy.pages[static_cast<std::size_t>(index)].get());
  const int count = pdf::length(dest);
  for (int i = 1; i < count; ++i) {
    // The view: a name and numbers, nothing that leads elsewhere.
    pdf_obj* const item = pdf::resolved(pdf::at(dest, i));
    const bool plain = !pdf::is_dict(item) && !pdf::is_array(item);
    pdf::push(out.get(), plain && item != nullptr ? item : PDF_NULL);
  }
  if (count == 1) {
    pdf::push(out.get(), PDF_NAME(Fit));
  }
  return out;
}

bool carry_action(entry_copy& copy, pdf_obj* dest, pdf_obj* action, pdf_obj* to) {
  if (dest == nullptr && pdf::is_dict(action)) {
    pdf_obj* const kind = pdf::get(action, PDF_NAME(S));
    if (pdf::is_name(kind, PDF_NAME(GoTo))) {
      dest = pdf::get(action, PDF_NAME(D));
    } else if (pdf::is_name(kind, PDF_NAME(URI))) {
      const obj_owner uri = pdf::new_dict(copy.doc);
      pdf::put(uri.get(), PDF_NAME(S), PDF_NAME(URI));
      const obj_owner address = pdf::graft(copy.map.get(), pdf::get(action, PDF_NAME(URI)));
      pdf::put(uri.get(), PDF_NAME(URI), address.get());
      pdf::put(to, PDF_NAME(A), uri.get());
      return true;
    } else if (mupdf_call(
                   [&](fz_context* ctx) { return strcmp(pdf_to_name(ctx, kind), "GoToE") == 0; })) {
      const obj_owner embedded = embedded_goto(copy, action);
      if (embedded != nullptr) {
        pdf::put(to, PDF_NAME(A), embedded.get());
      }
      return embedded != nullptr;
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

}  // namespace quirefold
