/*
 * Reads the page label ranges of a source PDF and merges its attached files into the output's name
 * tree. Reading labels changes nothing and needs `copy.found` filled, since its size bounds the
 * page indexes. Joining attachments writes to the output's catalog and records each file's new
 * name in `copy.attachment_names`.
 */
#include "assembly/kinds/pdf_entry/labels.h"

#include "assembly/pdf/pdf_objects.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace quirefold {

namespace {

// Gives 0 for a missing or unknown style; the length test keeps a longer name from matching by its
// first letter.
char style_of(pdf_obj* label) {
  pdf_obj* const style = pdf::resolved(pdf::get(label, "S"));
  const std::string name = mupdf_call([&](fz_context* ctx) { return pdf_to_name(ctx, style); });
  return name.size() == 1 && std::string("DRrAa").find(name[0]) != std::string::npos ? name[0] : 0;
}

}  // namespace

std::vector<page_label_range> source_page_labels(const entry_copy& copy) {
  pdf_obj* const root = pdf::get(pdf::root(copy.source), "PageLabels");
  const int pages = static_cast<int>(copy.found.size());
  std::map<int, page_label_range> ranges;  // by first page, the first of a key kept
  for (const auto& [key, value] : pdf::tree_leaves(root, PDF_NAME(Nums))) {
    const int first = pdf::to_int(key);
    pdf_obj* const label = pdf::resolved(value);
    // Skipping a repeated key before its label is read lets the first one win.
    if (first < 0 || first >= pages || !pdf::is_dict(label) || ranges.count(first) != 0) {
      continue;
    }
    page_label_range range{first, pdf::text(pdf::get(label, PDF_NAME(P))), 1, style_of(label)};
    if (pdf_obj* const start = pdf::get(label, "St"); start != nullptr) {
      // Numbering starts at 1 or above, so a /St of 0 or -3 becomes 1.
      range.start = std::max(1, pdf::to_int(start));
    }
    ranges.emplace(first, range);
  }
  // A tree that labels none of the first pages leaves them as readers
  // number pages without labels.
  if (!ranges.empty() && ranges.begin()->first != 0) {
    // With a first key of 4, pages 0 to 3 are labelled 1 to 4; an empty map stays empty.
    ranges.emplace(0, page_label_range{0, {}, 1, 'D'});
  }
  std::vector<page_label_range> labels;
  for (auto& [first, range] : ranges) {
    labels.push_back(std::move(range));
  }
  return labels;
}

void join_attachments(entry_copy& copy) {
  pdf_obj* const names = pdf::get(pdf::root(copy.source), PDF_NAME(Names));
  pdf_obj* const files = pdf::get(names, PDF_NAME(EmbeddedFiles));
  const auto attached = pdf::tree_leaves(files, PDF_NAME(Names));
  // Leaves the output's catalog untouched when there is nothing to add.
  if (attached.empty()) {
    return;
  }
  // The output's own tree: one flat array of names, sorted, as every
  // entry's files join it.
  pdf_obj* const catalog = pdf::root(copy.doc);
  pdf_obj* out_names = pdf::get(catalog, PDF_NAME(Names));
  if (!pdf::is_dict(out_names)) {
    const obj_owner made = pdf::new_dict(copy.doc);
    pdf::put(catalog, PDF_NAME(Names), made.get());
    out_names = pdf::get(catalog, PDF_NAME(Names));
  }
  pdf_obj* out_files = pdf::get(out_names, PDF_NAME(EmbeddedFiles));
  if (!pdf::is_dict(out_files)) {
    const obj_owner made = pdf::new_dict(copy.doc);
    pdf::put(out_names, PDF_NAME(EmbeddedFiles), made.get());
    out_files = pdf::get(out_names, PDF_NAME(EmbeddedFiles));
  }
  std::map<QString, obj_owner> joined;
  for (const auto& [name, file] : pdf::tree_leaves(out_files, PDF_NAME(Names))) {
    // Held by a reference of its own, because the array listing it is replaced below.
    joined.emplace(pdf::text(name), pdf::keep(file));
  }
  for (const auto& [name, file] : attached) {
    if (!pdf::is_dict(pdf::resolved(file))) {
      continue;
    }
    const QString wanted = pdf::text(name);
    QString unique = wanted;
    // With "a.txt" and "a.txt (2)" taken, a further "a.txt" becomes "a.txt (3)".
    for (int n = 2; joined.count(unique) != 0; ++n) {
      unique = QStringLiteral("%1 (%2)").arg(wanted).arg(n);
    }
    // Where the source uses one name twice, the first file keeps the mapping, though both are
    // joined.
    copy.attachment_names.emplace(wanted, unique);
    joined.emplace(unique, pdf::graft(copy.map.get(), file));
  }
  const obj_owner pairs = pdf::new_array(copy.doc);
  for (const auto& [name, file] : joined) {
    const QByteArray utf8 = name.toUtf8();
    const obj_owner key(
        mupdf_call([&](fz_context* ctx) { return pdf_new_text_string(ctx, utf8.constData()); }));
    pdf::push(pairs.get(), key.get());
    pdf::push(pairs.get(), file.get());
  }
  // The files under /Kids are already in `pairs`, and a tree's root holds either /Kids or /Names.
  pdf::remove(out_files, PDF_NAME(Kids));
  pdf::put(out_files, PDF_NAME(Names), pairs.get());
}

}  // namespace quirefold
