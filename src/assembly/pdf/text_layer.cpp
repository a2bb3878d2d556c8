/*
 * Puts searchable text on a page in two steps. reserve_text_layer wires an empty stream and the
 * font into the page's objects and returns the stream's number; write_text_layer later builds the
 * content and replaces that stream's data. Between the two, only object numbers are held, so no
 * MuPDF pointer has to outlive a call. The font and the saved-state stream are made once and
 * reused while the caller passes the same text_layer_objects. A reserved page needs its write even
 * when it has no text, because that write closes the q opened before the page's own content.
 */
#include "assembly/pdf/text_layer.h"

#include "assembly/pdf/pdf_objects.h"

#include <zlib.h>

#include <QByteArray>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>

namespace quirefold {

// Tesseract's font without glyphs (its pdf.ttf): one empty glyph, half an
// em wide, an em tall from the baseline. Embedded by the build.
extern const unsigned char glyphless_font_data[];
extern const size_t glyphless_font_size;

namespace {

// The layer's font in each page's resources.
constexpr char font_resource[] = "TextLayer";
// The glyph's advance in thousandths of the font size, as the font has it.
constexpr float glyph_width = 500;

buffer_owner deflated(std::span<const unsigned char> plain) {
  // Capacity going into compress2, actual length coming out. compressBound is zlib's worst case,
  // so even data that does not shrink fits.
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::vector<unsigned char> packed(size);
  if (compress2(packed.data(), &size, plain.data(), static_cast<uLong>(plain.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::bad_alloc();
  }
  // `packed` is local and usually longer than the result, so the buffer takes its own copy of just
  // the first `size` bytes.
  return buffer_owner(mupdf_call(
      [&](fz_context* ctx) { return fz_new_buffer_from_copied_data(ctx, packed.data(), size); }));
}

buffer_owner deflated(const std::string& plain) {
  return deflated(std::span(reinterpret_cast<const unsigned char*>(plain.data()), plain.size()));
}

// A stream object of `doc` holding `plain`, deflated, with `dict`'s
// entries (null: none).
int add_stream(pdf_document* doc, std::span<const unsigned char> plain, pdf_obj* dict = nullptr) {
  const buffer_owner packed = deflated(plain);
  const obj_owner entries = dict != nullptr ? pdf::keep(dict) : pdf::new_dict(doc);
  // Written into the caller's own dictionary where one was passed, since keep only adds a
  // reference to it.
  pdf::put(entries.get(), PDF_NAME(Filter), PDF_NAME(FlateDecode));
  // The final 1 tells MuPDF that the data is already encoded; it has to agree with the Filter
  // entry above.
  const obj_owner ref(mupdf_call(
      [&](fz_context* ctx) { return pdf_add_stream(ctx, doc, packed.get(), entries.get(), 1); }));
  return pdf::number(ref.get());
}

int add_stream(pdf_document* doc, const std::string& plain, pdf_obj* dict = nullptr) {
  return add_stream(
      doc, std::span(reinterpret_cast<const unsigned char*>(plain.data()), plain.size()), dict);
}

void put_ref(pdf_document* doc, pdf_obj* dict, pdf_obj* key, int object) {
  const obj_owner ref = pdf::reference(doc, object);
  pdf::put(dict, key, ref.get());
}

// `dict` as an object of its own; its number.
int add_object(pdf_document* doc, pdf_obj* dict) {
  const obj_owner ref(mupdf_call([&](fz_context* ctx) { return pdf_add_object(ctx, doc, dict); }));
  return pdf::number(ref.get());
}

obj_owner numbers(pdf_document* doc, std::initializer_list<int> values) {
  obj_owner array = pdf::new_array(doc);
  for (const int value : values) {
    mupdf_call([&](fz_context* ctx) { pdf_array_push_int(ctx, array.get(), value); });
  }
  return array;
}

// Every 16-bit code to itself, in ranges that keep their first byte, at
// most a hundred to a block, as the CMap format asks.
std::string to_unicode_cmap() {
  std::string cmap =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  char line[64];
  // The 256 high bytes go out in blocks of 100, 100 and 56.
  for (int first = 0; first < 256; first += 100) {
    const int count = std::min(100, 256 - first);
    cmap += std::to_string(count) + " beginbfrange\n";
    for (int high = first; high < first + count; ++high) {
      // For high = 0x4E the line is <4E00> <4EFF> <4E00>, so code 4E2D maps to U+4E2D.
      std::snprintf(line, sizeof line, "<%02X00> <%02XFF> <%02X00>\n", high, high, high);
      cmap += line;
    }
    cmap += "endbfrange\n";
  }
  cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return cmap;
}

// Builds the font from the bottom up, because each dictionary names the ones below it by object
// number: streams first, then the descriptor, the CID font and the Type0 font whose number is
// returned.
int make_font(pdf_document* doc) {
  // Every code shows the one glyph.
  std::vector<unsigned char> glyphs(size_t{2} << 16);
  // The map holds two bytes for each of the 65536 codes, high byte first. Setting the odd bytes
  // gives 00 01 throughout, which is glyph 1.
  for (size_t i = 1; i < glyphs.size(); i += 2) {
    glyphs[i] = 1;
  }
  const int glyph_map = add_stream(doc, glyphs);
  const obj_owner file_dict = pdf::new_dict(doc);
  // The length of the font program before compression. It must be given here because add_stream
  // stores the data deflated.
  pdf::put_int(file_dict.get(), PDF_NAME(Length1), static_cast<int64_t>(glyphless_font_size));
  const int file =
      add_stream(doc, std::span(glyphless_font_data, glyphless_font_size), file_dict.get());
  const int to_unicode = add_stream(doc, to_unicode_cmap());

  const obj_owner descriptor = pdf::new_dict(doc);
  pdf::put_name(descriptor.get(), PDF_NAME(Type), "FontDescriptor");
  pdf::put_name(descriptor.get(), PDF_NAME(FontName), "GlyphLessFont");
  pdf::put_int(descriptor.get(), PDF_NAME(Flags), 5);  // fixed pitch, symbolic
  const obj_owner bbox = numbers(doc, {0, 0, 500, 1000});
  pdf::put(descriptor.get(), PDF_NAME(FontBBox), bbox.get());
  pdf::put_int(descriptor.get(), PDF_NAME(ItalicAngle), 0);
  pdf::put_int(descriptor.get(), PDF_NAME(Ascent), 1000);
  pdf::put_int(descriptor.get(), PDF_NAME(Descent), 0);
  pdf::put_int(descriptor.get(), PDF_NAME(CapHeight), 1000);
  pdf::put_int(descriptor.get(), PDF_NAME(StemV), 80);
  put_ref(doc, descriptor.get(), PDF_NAME(FontFile2), file);

  const obj_owner system = pdf::new_dict(doc);
  pdf::put_text(system.get(), PDF_NAME(Registry), QStringLiteral("Adobe"));
  pdf::put_text(system.get(), PDF_NAME(Ordering), QStringLiteral("Identity"));
  pdf::put_int(system.get(), PDF_NAME(Supplement), 0);
  const obj_owner cid_font = pdf::new_dict(doc);
  pdf::put_name(cid_font.get(), PDF_NAME(Type), "Font");
  pdf::put_name(cid_font.get(), PDF_NAME(Subtype), "CIDFontType2");
  pdf::put_name(cid_font.get(), PDF_NAME(BaseFont), "GlyphLessFont");
  pdf::put(cid_font.get(), PDF_NAME(CIDSystemInfo), system.get());
  put_ref(doc, cid_font.get(), PDF_NAME(FontDescriptor), add_object(doc, descriptor.get()));
  // With no /W array beside it, this default width holds for every code. write_text_layer computes
  // its stretching from the same constant, so the two must stay equal.
  pdf::put_int(cid_font.get(), PDF_NAME(DW), static_cast<int>(glyph_width));
  put_ref(doc, cid_font.get(), PDF_NAME(CIDToGIDMap), glyph_map);

  const obj_owner font = pdf::new_dict(doc);
  pdf::put_name(font.get(), PDF_NAME(Type), "Font");
  pdf::put_name(font.get(), PDF_NAME(Subtype), "Type0");
  pdf::put_name(font.get(), PDF_NAME(BaseFont), "GlyphLessFont");
  // Reads the shown string two bytes at a time and takes each pair as the CID itself, which is why
  // write_text_layer writes four hex digits per character.
  pdf::put_name(font.get(), PDF_NAME(Encoding), "Identity-H");
  const obj_owner descendants = pdf::new_array(doc);
  const obj_owner cid_ref = pdf::reference(doc, add_object(doc, cid_font.get()));
  pdf::push(descendants.get(), cid_ref.get());
  pdf::put(font.get(), PDF_NAME(DescendantFonts), descendants.get());
  put_ref(doc, font.get(), PDF_NAME(ToUnicode), to_unicode);
  return add_object(doc, font.get());
}

// `dict`'s entry `key`, a dictionary, made where it has none.
pdf_obj* dict_in(pdf_document* doc, pdf_obj* dict, pdf_obj* key) {
  pdf_obj* found = pdf::get(dict, key);
  if (pdf::is_dict(found)) {
    return found;
  }
  const obj_owner made = pdf::new_dict(doc);
  pdf::put(dict, key, made.get());
  // Borrowed, not owned: the pointer outlives `made` because `dict` now holds the object.
  return made.get();
}

// Formats a number for a content stream, where PDF allows no exponent notation. 12.5 gives
// "12.500" and then "12.5"; 100 gives "100.000" and then "100", as the stripping of zeros stops at
// the point.
std::string number(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
  // Trailing zeros say nothing.
  std::string out = text;
  while (out.back() == '0') {
    out.pop_back();
  }
  if (out.back() == '.') {
    out.pop_back();
  }
  // A tiny negative such as -0.0001 is rounded to "-0.000" and stripped to "-0".
  return out == "-0" ? "0" : out;
}

}  // namespace

int reserve_text_layer(pdf_document* doc, int page_index, text_layer_objects& shared) {
  // 0 stands for "not made yet", as no PDF object that can be referenced has that number. Both
  // shared objects are made together, so testing one is enough.
  if (shared.font == 0) {
    shared.font = make_font(doc);
    shared.saved_state = add_stream(doc, std::string("q\n"));
  }
  pdf_obj* const page =
      mupdf_call([&](fz_context* ctx) { return pdf_lookup_page_obj(ctx, doc, page_index); });
  const int stream = add_stream(doc, std::string());
  // A new array rather than an edit of the page's own, which may be an object that other pages
  // name too. With saved state 3, own streams 5 and 6 and layer 9, it becomes [3 5 6 9].
  const obj_owner contents = pdf::new_array(doc);
  const obj_owner state = pdf::reference(doc, shared.saved_state);
  pdf::push(contents.get(), state.get());
  pdf_obj* const own = pdf::get(page, PDF_NAME(Contents));
  // /Contents may be a single stream, an array, or a reference to an array, so it is resolved
  // before the test. A single stream is pushed unresolved, as a reference.
  if (pdf::is_array(pdf::resolved(own))) {
    for (pdf_obj* part : pdf::items(pdf::resolved(own))) {
      pdf::push(contents.get(), part);
    }
  } else if (own != nullptr) {
    pdf::push(contents.get(), own);
  }
  const obj_owner layer = pdf::reference(doc, stream);
  pdf::push(contents.get(), layer.get());
  pdf::put(page, PDF_NAME(Contents), contents.get());
  // Looks at the page's own /Resources only: a dictionary made here would hide one inherited from
  // the page tree. copy_pages avoids that by writing inherited resources into each page.
  pdf_obj* const fonts = dict_in(doc, dict_in(doc, page, PDF_NAME(Resources)), PDF_NAME(Font));
  const obj_owner font = pdf::reference(doc, shared.font);
  mupdf_call([&](fz_context* ctx) { pdf_dict_puts(ctx, fonts, font_resource, font.get()); });
  return stream;
}

void write_text_layer(pdf_document* doc, int stream, const std::vector<text_layer_line>& lines) {
  // The page's own content may leave its graphics state changed: the
  // layer starts from the state saved before it.
  std::string content = "Q\n";
  if (!lines.empty()) {
    content += "BT\n3 Tr\n";
  }
  char code[8];
  for (const text_layer_line& line : lines) {
    // A size of zero would also be a divisor in the scale below.
    if (line.size <= 0 || line.cells.empty()) {
      continue;
    }
    const fz_point along = line.direction;
    // `along` turned a quarter counterclockwise: (1, 0) gives (0, 1), and downward text (0, -1)
    // gives (1, 0).
    const fz_point up{-along.y, along.x};
    content += "/" + std::string(font_resource) + " " + number(line.size) + " Tf\n";
    // Tm replaces the text matrix instead of adding to it, so each line is placed independently of
    // the one before.
    content += number(along.x) + " " + number(along.y) + " " + number(up.x) + " " + number(up.y) +
               " " + number(line.origin.x) + " " + number(line.origin.y) + " Tm\n";
    // At size 12 the glyph advances 12 * 500 / 1000 = 6 units, so a cell 9 long gets a scale of
    // 150 percent and one 3 long gets 50.
    for (const text_layer_line::cell& cell : line.cells) {
      // Each glyph stretched to its cell, so that the next starts where
      // it ends.
      const float scale = 100 * cell.length / (line.size * glyph_width / 1000);
      // A code past 16 bits or a lone surrogate has no code of its own.
      const char32_t shown =
          cell.code > 0xFFFF || (cell.code >= 0xD800 && cell.code <= 0xDFFF) ? 0xFFFD : cell.code;
      // Padded to four digits to make a full two-byte code: "A" becomes 0041, and U+1F600,
      // replaced above, becomes FFFD.
      std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(shown));
      content += number(scale) + " Tz <" + code + "> Tj\n";
    }
  }
  // The same test as for BT, so the pair stays balanced even if every line was skipped.
  if (!lines.empty()) {
    content += "ET\n";
  }
  // Has to be deflated: the stream's dictionary still carries the FlateDecode filter that
  // add_stream gave it when the layer was reserved.
  const buffer_owner packed = deflated(content);
  const obj_owner ref = pdf::reference(doc, stream);
  mupdf_call([&](fz_context* ctx) { pdf_update_stream(ctx, doc, ref.get(), packed.get(), 1); });
}

}  // namespace quirefold
