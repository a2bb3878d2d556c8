#pragma once

// Short forms of the MuPDF object calls that copying a PDF entry makes
// again and again, each one call through mupdf_call. Borrowed results stay
// valid while their document is open.

#include "assembly/pdf/mupdf_layer.h"

#include <QString>

namespace quirefold::pdf {

inline pdf_obj* get(pdf_obj* dict, pdf_obj* key) {
  return mupdf_call([&](fz_context* ctx) { return pdf_dict_get(ctx, dict, key); });
}

inline pdf_obj* at(pdf_obj* array, int index) {
  return mupdf_call([&](fz_context* ctx) { return pdf_array_get(ctx, array, index); });
}

inline int length(pdf_obj* array) {
  return mupdf_call([&](fz_context* ctx) { return pdf_array_len(ctx, array); });
}

inline bool is_dict(pdf_obj* obj) {
  return mupdf_call([&](fz_context* ctx) { return pdf_is_dict(ctx, obj) != 0; });
}

inline bool is_array(pdf_obj* obj) {
  return mupdf_call([&](fz_context* ctx) { return pdf_is_array(ctx, obj) != 0; });
}

inline bool is_stream(pdf_obj* obj) {
  return mupdf_call([&](fz_context* ctx) { return pdf_is_stream(ctx, obj) != 0; });
}

inline bool is_name(pdf_obj* obj, pdf_obj* name) {
  return mupdf_call([&](fz_context* ctx) { return pdf_name_eq(ctx, obj, name) != 0; });
}

// The object number of an indirect reference; 0 for a direct object.
inline int number(pdf_obj* obj) {
  return mupdf_call(
      [&](fz_context* ctx) { return pdf_is_indirect(ctx, obj) ? pdf_to_num(ctx, obj) : 0; });
}

inline QString text(pdf_obj* obj) {
  return QString::fromUtf8(
      mupdf_call([&](fz_context* ctx) { return pdf_to_text_string(ctx, obj); }));
}

inline void put(pdf_obj* dict, pdf_obj* key, pdf_obj* value) {
  mupdf_call([&](fz_context* ctx) { pdf_dict_put(ctx, dict, key, value); });
}

inline void put_text(pdf_obj* dict, pdf_obj* key, const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  mupdf_call([&](fz_context* ctx) { pdf_dict_put_text_string(ctx, dict, key, utf8.constData()); });
}

inline void remove(pdf_obj* dict, pdf_obj* key) {
  mupdf_call([&](fz_context* ctx) { pdf_dict_del(ctx, dict, key); });
}

inline void push(pdf_obj* array, pdf_obj* value) {
  mupdf_call([&](fz_context* ctx) { pdf_array_push(ctx, array, value); });
}

// A new dictionary or array held by `doc` as an object of its own.
inline obj_owner new_dict_object(pdf_document* doc) {
  return obj_owner(mupdf_call([&](fz_context* ctx) { return pdf_add_new_dict(ctx, doc, 4); }));
}

inline obj_owner new_array(pdf_document* doc) {
  return obj_owner(mupdf_call([&](fz_context* ctx) { return pdf_new_array(ctx, doc, 4); }));
}

inline obj_owner reference(pdf_document* doc, int num) {
  return obj_owner(mupdf_call([&](fz_context* ctx) { return pdf_new_indirect(ctx, doc, num, 0); }));
}

// The catalog of `doc`.
inline pdf_obj* root(pdf_document* doc) {
  return mupdf_call(
      [&](fz_context* ctx) { return pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)); });
}

}  // namespace quirefold::pdf
