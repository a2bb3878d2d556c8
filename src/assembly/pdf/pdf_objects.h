#pragma once

// Short forms of the MuPDF object calls that the tool makes again and
// again, each one call through mupdf_call, and the guard of every walk over
// a tree of objects. Borrowed results stay valid while their document is
// open.

#include "assembly/pdf/mupdf_layer.h"

#include <QString>

#include <unordered_set>
#include <utility>
#include <vector>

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

// The number of entries of a dictionary, 0 for anything else.
inline int entries(pdf_obj* dict) {
  return mupdf_call([&](fz_context* ctx) { return pdf_dict_len(ctx, dict); });
}

inline pdf_obj* key_at(pdf_obj* dict, int index) {
  return mupdf_call([&](fz_context* ctx) { return pdf_dict_get_key(ctx, dict, index); });
}

inline pdf_obj* value_at(pdf_obj* dict, int index) {
  return mupdf_call([&](fz_context* ctx) { return pdf_dict_get_val(ctx, dict, index); });
}

inline pdf_obj* resolved(pdf_obj* obj) {
  return mupdf_call([&](fz_context* ctx) { return pdf_resolve_indirect(ctx, obj); });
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

inline void put_name(pdf_obj* dict, pdf_obj* key, const char* name) {
  mupdf_call([&](fz_context* ctx) { pdf_dict_put_name(ctx, dict, key, name); });
}

inline void put_int(pdf_obj* dict, pdf_obj* key, int64_t value) {
  mupdf_call([&](fz_context* ctx) { pdf_dict_put_int(ctx, dict, key, value); });
}

// The same by a key's text, for the keys MuPDF's table of names lacks
// (PageLabels, St, Direction, PageLayout).
inline pdf_obj* get(pdf_obj* dict, const char* key) {
  return mupdf_call([&](fz_context* ctx) { return pdf_dict_gets(ctx, dict, key); });
}

inline void put(pdf_obj* dict, const char* key, pdf_obj* value) {
  mupdf_call([&](fz_context* ctx) { pdf_dict_puts(ctx, dict, key, value); });
}

inline void put_name(pdf_obj* dict, const char* key, const char* name) {
  mupdf_call([&](fz_context* ctx) { pdf_dict_puts_drop(ctx, dict, key, pdf_new_name(ctx, name)); });
}

inline void put_int(pdf_obj* dict, const char* key, int64_t value) {
  mupdf_call([&](fz_context* ctx) { pdf_dict_puts_drop(ctx, dict, key, pdf_new_int(ctx, value)); });
}

inline void put_text(pdf_obj* dict, pdf_obj* key, const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  mupdf_call([&](fz_context* ctx) { pdf_dict_put_text_string(ctx, dict, key, utf8.constData()); });
}

inline void put_text(pdf_obj* dict, const char* key, const QString& value) {
  const QByteArray utf8 = value.toUtf8();
  mupdf_call([&](fz_context* ctx) {
    pdf_dict_puts_drop(ctx, dict, key, pdf_new_text_string(ctx, utf8.constData()));
  });
}

inline void remove(pdf_obj* dict, pdf_obj* key) {
  mupdf_call([&](fz_context* ctx) { pdf_dict_del(ctx, dict, key); });
}

inline void push(pdf_obj* array, pdf_obj* value) {
  mupdf_call([&](fz_context* ctx) { pdf_array_push(ctx, array, value); });
}

inline void push_int(pdf_obj* array, int64_t value) {
  mupdf_call([&](fz_context* ctx) { pdf_array_push_int(ctx, array, value); });
}

inline int get_int(pdf_obj* dict, pdf_obj* key) {
  return mupdf_call([&](fz_context* ctx) { return pdf_dict_get_int(ctx, dict, key); });
}

inline int to_int(pdf_obj* obj) {
  return mupdf_call([&](fz_context* ctx) { return pdf_to_int(ctx, obj); });
}

inline obj_owner keep(pdf_obj* obj) {
  return obj_owner(mupdf_call([&](fz_context* ctx) { return pdf_keep_obj(ctx, obj); }));
}

// `obj` of another document copied into the map's document, with all it
// refers to; what the map copied before is not copied again.
inline obj_owner graft(pdf_graft_map* map, pdf_obj* obj) {
  return obj_owner(
      mupdf_call([&](fz_context* ctx) { return pdf_graft_mapped_object(ctx, map, obj); }));
}

// A new direct dictionary of `doc`.
inline obj_owner new_dict(pdf_document* doc) {
  return obj_owner(mupdf_call([&](fz_context* ctx) { return pdf_new_dict(ctx, doc, 4); }));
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

// The root node of `doc`'s page tree.
inline pdf_obj* page_tree(pdf_document* doc) { return get(root(doc), PDF_NAME(Pages)); }

// The pages right under the root of `doc`'s page tree: every page, in a
// document the run made.
inline pdf_obj* top_pages(pdf_document* doc) { return get(page_tree(doc), PDF_NAME(Kids)); }

// The number of pages `doc`'s page tree claims: the true number in a
// document the run made.
inline int claimed_pages(pdf_document* doc) { return get_int(page_tree(doc), PDF_NAME(Count)); }

// Trees of objects (pages, names, fields, outlines) nested deeper than
// this are taken for malicious: real ones are a few levels deep.
inline constexpr int max_tree_depth = 64;

// The nodes a walk over a tree of objects has been to. A damaged file can
// make a tree loop back on itself: every walk visits each indirect node
// once, and goes no deeper than max_tree_depth.
class visited_nodes {
 public:
  // Whether the walk has been to `node` before; from now on it has.
  bool again(pdf_obj* node) {
    const int num = number(node);
    return num != 0 && !numbers_.insert(num).second;
  }

 private:
  std::unordered_set<int> numbers_;
};

// The items of an array, in order; none for anything else.
inline std::vector<pdf_obj*> items(pdf_obj* array) {
  std::vector<pdf_obj*> found;
  for (int i = 0, count = length(array); i < count; ++i) {
    found.push_back(at(array, i));
  }
  return found;
}

// Calls `visit` on every dictionary of the trees whose roots are `roots`,
// depth first and in order, going down their /Kids: each node once, at
// most max_tree_depth levels down. `visit` runs before a node's /Kids are
// read, so it may change them.
template <typename Visit>
void walk_trees(const std::vector<pdf_obj*>& roots, Visit&& visit) {
  std::vector<std::pair<pdf_obj*, int>> nodes;
  for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
    nodes.emplace_back(*root, 0);
  }
  visited_nodes visited;
  while (!nodes.empty()) {
    const auto [node, depth] = nodes.back();
    nodes.pop_back();
    if (!is_dict(node) || depth > max_tree_depth || visited.again(node)) {
      continue;
    }
    visit(node);
    pdf_obj* const kids = get(node, PDF_NAME(Kids));
    for (int i = length(kids) - 1; i >= 0; --i) {
      nodes.emplace_back(at(kids, i), depth + 1);
    }
  }
}

// The pairs of a name or number tree's leaves, each key and its value, in
// the order the tree holds them: `leaves` is /Names or /Nums.
inline std::vector<std::pair<pdf_obj*, pdf_obj*>> tree_leaves(pdf_obj* root, pdf_obj* leaves) {
  std::vector<std::pair<pdf_obj*, pdf_obj*>> found;
  walk_trees({root}, [&](pdf_obj* node) {
    pdf_obj* const pairs = get(node, leaves);
    for (int i = 0, count = length(pairs); i + 1 < count; i += 2) {
      found.emplace_back(at(pairs, i), at(pairs, i + 1));
    }
  });
  return found;
}

}  // namespace quirefold::pdf
