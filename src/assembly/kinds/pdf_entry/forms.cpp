#include "assembly/kinds/pdf_entry/forms.h"

#include "assembly/pdf/pdf_objects.h"

#include <QSet>

#include <unordered_set>
#include <utility>
#include <vector>

namespace quirefold {

namespace {

// `dict`'s entry `key`, made a direct dictionary where it is none.
pdf_obj* dict_in(pdf_document* doc, pdf_obj* dict, pdf_obj* key) {
  pdf_obj* found = pdf::get(dict, key);
  if (!pdf::is_dict(found)) {
    const obj_owner made = pdf::new_dict(doc);
    pdf::put(dict, key, made.get());
    // Read back because `made` gives up its reference at the end of this block; the pointer
    // returned is borrowed from `dict`.
    found = pdf::get(dict, key);
  }
  return found;
}

// The output's form, made where it has none yet.
pdf_obj* output_form(pdf_document* doc) {
  pdf_obj* const root = pdf::root(doc);
  if (pdf_obj* const form = pdf::get(root, PDF_NAME(AcroForm)); pdf::is_dict(form)) {
    return form;
  }
  const obj_owner form = pdf::new_dict_object(doc);
  const obj_owner fields = pdf::new_array(doc);
  pdf::put(form.get(), PDF_NAME(Fields), fields.get());
  pdf::put(root, PDF_NAME(AcroForm), form.get());
  return pdf::get(root, PDF_NAME(AcroForm));
}

// Resources the fields' appearances name: each that the output's form
// does not have yet is added; a name it has keeps its first meaning.
void join_resources(pdf_document* doc, pdf_obj* form, pdf_obj* from, pdf_graft_map* map) {
  if (!pdf::is_dict(from)) {
    return;
  }
  pdf_obj* const into = dict_in(doc, form, PDF_NAME(DR));
  const int kinds = pdf::entries(from);
  for (int k = 0; k < kinds; ++k) {
    pdf_obj* const kind = pdf::key_at(from, k);
    pdf_obj* const entries = pdf::value_at(from, k);
    // A kind that is no dictionary, such as the /ProcSet array, cannot be joined name by name, so
    // it is taken whole or not at all.
    if (!pdf::is_dict(entries)) {
      if (pdf::get(into, kind) == nullptr) {
        pdf::put(into, kind, pdf::graft(map, entries).get());
      }
      continue;
    }
    pdf_obj* const joined = dict_in(doc, into, kind);
    const int count = pdf::entries(entries);
    for (int i = 0; i < count; ++i) {
      pdf_obj* const name = pdf::key_at(entries, i);
      if (pdf::get(joined, name) == nullptr) {
        pdf::put(joined, name, pdf::graft(map, pdf::value_at(entries, i)).get());
      }
    }
  }
}

// The fields of `source`'s form, and those of the widgets on `pages`
// that it does not list: a widget's field, or the one its fields are
// under, may be named by the widget alone.
std::vector<pdf_obj*> fields_to_copy(pdf_document* source, const std::vector<found_page>& pages) {
  std::vector<pdf_obj*> fields =
      pdf::items(pdf::get(pdf::get(pdf::root(source), PDF_NAME(AcroForm)), PDF_NAME(Fields)));
  std::unordered_set<int> listed;
  for (pdf_obj* field : fields) {
    listed.insert(pdf::number(field));
  }
  for (const found_page& found : pages) {
    for (pdf_obj* annot : pdf::items(pdf::get(found.page, PDF_NAME(Annots)))) {
      if (!pdf::is_name(pdf::get(annot, PDF_NAME(Subtype)), PDF_NAME(Widget))) {
        continue;
      }
      pdf_obj* top = annot;
      pdf::visited_nodes visited;
      for (std::size_t depth = 0; depth < pdf::max_tree_depth; ++depth) {
        pdf_obj* const parent = pdf::get(top, PDF_NAME(Parent));
        if (!pdf::is_dict(parent) || visited.again(parent)) {
          break;
        }
        top = parent;
      }
      // A widget is a field of its own only where it says of what kind.
      const bool field = top != annot || pdf::get(annot, PDF_NAME(FT)) != nullptr;
      const int num = pdf::number(top);
      if (field && num != 0 && listed.insert(num).second) {
        fields.push_back(top);
      }
    }
  }
  return fields;
}

}  // namespace

void strip_form_fields(pdf_document* source, bool keep_layers) {
  pdf_obj* const fields =
      pdf::get(pdf::get(pdf::root(source), PDF_NAME(AcroForm)), PDF_NAME(Fields));
  pdf::walk_trees(pdf::items(fields), [keep_layers](pdf_obj* node) {
    // A /P left here would draw the source's page into the graft. strip_annotations has already
    // run and returned the actions that copy_annotations is given.
    for (pdf_obj* key : {PDF_NAME(P), PDF_NAME(A), PDF_NAME(AA), PDF_NAME(Dest)}) {
      pdf::remove(node, key);
    }
    if (!keep_layers) {
      pdf::remove(node, PDF_NAME(OC));
    }
  });
}

void join_form_fields(pdf_document* doc, pdf_document* source, pdf_graft_map* map,
                      const std::vector<found_page>& pages) {
  pdf_obj* const from = pdf::get(pdf::root(source), PDF_NAME(AcroForm));
  const std::vector<pdf_obj*> fields = fields_to_copy(source, pages);
  if (fields.empty()) {
    return;
  }
  pdf_obj* const form = output_form(doc);
  pdf_obj* into = pdf::get(form, PDF_NAME(Fields));
  if (!pdf::is_array(into)) {
    pdf::put(form, PDF_NAME(Fields), pdf::new_array(doc).get());
    into = pdf::get(form, PDF_NAME(Fields));
  }
  QSet<QString> names;
  for (int i = 0, taken = pdf::length(into); i < taken; ++i) {
    names.insert(pdf::text(pdf::get(pdf::at(into, i), PDF_NAME(T))));
  }
  // The default appearance of fields that set none: the first entry's
  // becomes the form's; another entry's goes into its own fields.
  pdf_obj* const appearance = pdf::get(from, PDF_NAME(DA));
  bool own_appearance = false;
  if (appearance != nullptr) {
    pdf_obj* const current = pdf::get(form, PDF_NAME(DA));
    if (current == nullptr) {
      pdf::put(form, PDF_NAME(DA), pdf::graft(map, appearance).get());
    } else {
      own_appearance = mupdf_call([&](fz_context* ctx) {
                         return pdf_objcmp_resolve(ctx, current, appearance);
                       }) != 0;
    }
  }
  std::unordered_set<int> copied;
  for (pdf_obj* field : fields) {
    const int num = pdf::number(field);
    if (!pdf::is_dict(field) || (num != 0 && !copied.insert(num).second)) {
      continue;
    }
    const obj_owner field_copy = pdf::graft(map, field);
    QString name = pdf::text(pdf::get(field_copy.get(), PDF_NAME(T)));
    if (!name.isEmpty() && names.contains(name)) {
      QString unique;
      for (int n = 2; unique.isEmpty() || names.contains(unique); ++n) {
        unique = QStringLiteral("%1#%2").arg(name).arg(n);
      }
      pdf::put_text(field_copy.get(), PDF_NAME(T), unique);
      name = unique;
    }
    names.insert(name);
    if (own_appearance && pdf::get(field_copy.get(), PDF_NAME(DA)) == nullptr) {
      pdf::put(field_copy.get(), PDF_NAME(DA), pdf::graft(map, appearance).get());
    }
    pdf::push(into, field_copy.get());
  }
  if (mupdf_call([&](fz_context* ctx) {
        return pdf_to_bool(ctx, pdf_dict_gets(ctx, from, "NeedAppearances")) != 0;
      })) {
    mupdf_call([&](fz_context* ctx) { pdf_dict_puts(ctx, form, "NeedAppearances", PDF_TRUE); });
  }
  join_resources(doc, form, pdf::get(from, PDF_NAME(DR)), map);
}

}  // namespace quirefold
