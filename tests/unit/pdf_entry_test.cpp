// A PDF entry goes in as its author made it: pages copied, not redrawn,
// with their annotations, links, form fields and outline.

#include "assembly/run/pdf_assembly.h"

#include "conformance_fixtures.h"
#include "support.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quirefold::testing {
namespace {

// The objects of the generated PDFs (pdf_of_objects numbers them from 1).
QByteArray obj(const QByteArray& dict) { return dict; }
QByteArray stream(const QByteArray& dict, const QByteArray& data) {
  return stream_object(dict, data);
}
QByteArray pdf_of(const std::vector<QByteArray>& objects) { return pdf_of_objects(objects); }

// The text uses the font name /Helv, so a page drawn with this needs /Helv in its resources. The
// words go into the PDF string unescaped and must not hold a lone parenthesis or a backslash.
// Below the text come a filled square of the given colour and a thick blue diagonal line, so that
// turning or cropping the page visibly changes the picture.
QByteArray page_text(const char* words, const char* colour) {
  return QByteArray("BT /Helv 24 Tf 20 240 Td (") + words + ") Tj ET " + colour +
         " rg 20 20 60 60 re f 0 0 1 RG 4 w 100 100 m 180 160 l S";
}

// Three pages: the first with links (to a page, by name, by action, to the
// web, and a script that must not come along), a note and a highlight; the
// second turned, cropped, with a filled text field and a ticked checkbox;
// an outline two levels deep.
QByteArray annotated_pdf() {
  // An object's number is its place in this list: 1 catalog, 2 page tree, 3 to 5 pages, 6 to 8
  // their contents, 9 the font, 10 to 13 the outline, 14 the named destinations, 15 to 20 and 26
  // the first page's annotations, 21 and 22 the fields, and the rest appearance streams. A new
  // object must go at the end, as one put in between shifts every number after it and breaks the
  // references written in the strings.
  return pdf_of({
      obj("<</Type/Catalog/Pages 2 0 R/Outlines 10 0 R/Names<</Dests 14 0 R>>"
          "/AcroForm<</Fields[21 0 R 22 0 R]/DA(/Helv 0 Tf 0 g)/DR<</Font<</Helv 9 0 R>>>>>>>>"),
      obj("<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R]/Count 3/MediaBox[0 0 200 300]>>"),
      obj("<</Type/Page/Parent 2 0 R/Contents 6 0 R/Resources<</Font<</Helv 9 0 R>>>>"
          "/Annots[15 0 R 16 0 R 17 0 R 18 0 R 19 0 R 20 0 R 26 0 R]>>"),
      obj("<</Type/Page/Parent 2 0 R/Contents 7 0 R/Resources<</Font<</Helv 9 0 R>>>>"
          "/Rotate 90/CropBox[10 10 190 290]/Annots[21 0 R 22 0 R]>>"),
      obj("<</Type/Page/Parent 2 0 R/Contents 8 0 R/Resources<</Font<</Helv 9 0 R>>>>>>"),
      stream("<<>>", page_text("One", "1 0 0")),
      stream("<<>>", page_text("Two", "0 0.6 0")),
      stream("<<>>", page_text("Three", "0 0 1")),
      obj("<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>"),
      obj("<</Type/Outlines/First 11 0 R/Last 13 0 R/Count 3>>"),
      obj("<</Title(One)/Parent 10 0 R/Next 13 0 R/First 12 0 R/Last 12 0 R/Count 1"
          "/Dest[3 0 R/Fit]>>"),
      obj("<</Title(One a)/Parent 11 0 R/Dest(chap2)>>"),
      obj("<</Title(Two)/Parent 10 0 R/Prev 11 0 R/A<</S/GoTo/D[5 0 R/XYZ 0 300 0]>>>>"),
      obj("<</Names[(chap2)[4 0 R/Fit]]>>"),
      obj("<</Type/Annot/Subtype/Link/Rect[10 250 60 270]/Border[0 0 0]/P 3 0 R"
          "/Dest[5 0 R/XYZ 0 300 null]>>"),
      obj("<</Type/Annot/Subtype/Link/Rect[10 220 60 240]/Border[0 0 0]"
          "/A<</S/URI/URI(https://example.org/)>>>>"),
      obj("<</Type/Annot/Subtype/Link/Rect[10 190 60 210]/Border[0 0 0]/Dest(chap2)>>"),
      obj("<</Type/Annot/Subtype/Link/Rect[10 160 60 180]/Border[0 0 0]"
          "/A<</S/GoTo/D[4 0 R/Fit]>>>>"),
      obj("<</Type/Annot/Subtype/Text/Rect[150 250 170 270]/Contents(A note)/C[1 1 0]/P 3 0 R"
          "/AP<</N 27 0 R>>>>"),
      obj("<</Type/Annot/Subtype/Highlight/Rect[20 80 100 100]/C[1 1 0]"
          "/QuadPoints[20 100 100 100 20 80 100 80]/AP<</N 28 0 R>>>>"),
      obj("<</Type/Annot/Subtype/Widget/FT/Tx/T(name)/V(Alice)/Rect[20 200 180 230]/F 4"
          "/P 4 0 R/DA(/Helv 12 Tf 0 g)/AP<</N 23 0 R>>>>"),
      obj("<</Type/Annot/Subtype/Widget/FT/Btn/T(agree)/V/Yes/AS/Yes/Rect[20 150 40 170]/F 4"
          "/P 4 0 R/AP<</N<</Yes 24 0 R/Off 25 0 R>>>>>>"),
      stream("<</Type/XObject/Subtype/Form/BBox[0 0 160 30]/Resources<</Font<</Helv 9 0 R>>>>>>",
             "/Tx BMC BT /Helv 12 Tf 0 g 2 10 Td (Alice) Tj ET EMC"),
      stream("<</Type/XObject/Subtype/Form/BBox[0 0 20 20]>>", "0 0 1 rg 2 2 16 16 re f"),
      stream("<</Type/XObject/Subtype/Form/BBox[0 0 20 20]>>", "0 g 1 1 18 18 re S"),
      obj("<</Type/Annot/Subtype/Link/Rect[100 250 140 270]/Border[0 0 0]"
          "/A<</S/JavaScript/JS(app.alert\\(1\\))>>>>"),
      stream("<</Type/XObject/Subtype/Form/BBox[0 0 20 20]>>", "1 1 0 rg 0 0 20 20 re f"),
      stream("<</Type/XObject/Subtype/Form/BBox[0 0 80 20]>>", "1 1 0 rg 0 0 80 20 re f"),
  });
}

// Must agree with the /Kids of annotated_pdf; the page indexes that the tests expect are worked
// out from it.
constexpr int annotated_pages = 3;

QString folder_file(const QString& folder, const char* name) {
  return folder + QLatin1Char('/') + QString::fromLatin1(name);
}

// The page index of each page object of `doc`, by object number.
std::map<int, int> page_numbers(pdf_document* doc) {
  // Destinations and /P entries name a page by reference, so tests need this map to turn an object
  // number back into a page index. A page object that the tree lists twice keeps its last index.
  std::map<int, int> numbers;
  fz_context* ctx = mupdf_context();
  const int count = pdf_count_pages(ctx, doc);
  for (int i = 0; i < count; ++i) {
    numbers[pdf_to_num(ctx, pdf_lookup_page_obj(ctx, doc, i))] = i;
  }
  return numbers;
}

// What the output says of each annotation of page `page`: its type, and
// for a link the page it leads to ("->N"), its address, or the attached
// file it opens ("into NAME at PLACE").
std::vector<std::string> annotations_of(pdf_document* doc, int page) {
  // Builds one line of text for each entry of /Annots, in array order, so that a test can compare
  // a whole page with a list of strings. The parts are appended in a fixed order: type, page or
  // address, popup relations, reply, attached file. Expected strings must follow that order.
  std::vector<std::string> found;
  const std::map<int, int> numbers = page_numbers(doc);
  fz_context* ctx = mupdf_context();
  // A page without /Annots gives null here, whose array length MuPDF reports as 0, so the result
  // is simply empty.
  pdf_obj* annots = pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, page), PDF_NAME(Annots));
  for (int i = 0; i < pdf_array_len(ctx, annots); ++i) {
    pdf_obj* annot = pdf_array_get(ctx, annots, i);
    std::string text = pdf_to_name(ctx, pdf_dict_get(ctx, annot, PDF_NAME(Subtype)));
    // Checked for each annotation read, whatever the source said: several source annotations have
    // no /P or name another page, yet in the output /P must be the page whose /Annots lists the
    // annotation.
    EXPECT_EQ(pdf_to_num(ctx, pdf_dict_get(ctx, annot, PDF_NAME(P))),
              pdf_to_num(ctx, pdf_lookup_page_obj(ctx, doc, page)))
        << text << " on page " << page;
    // Only an explicit destination array counts. A name left unresolved, such as /Dest(chap2), has
    // no first element, so its number is 0 and the text says "->nowhere". A /GoTo action adds
    // nothing here, so "->N" also shows that the action was turned into a /Dest.
    if (pdf_obj* dest = pdf_dict_get(ctx, annot, PDF_NAME(Dest))) {
      const int num = pdf_to_num(ctx, pdf_array_get(ctx, dest, 0));
      text += numbers.count(num) ? "->" + std::to_string(numbers.at(num)) : "->nowhere";
    }
    if (pdf_obj* uri = pdf_dict_getp(ctx, annot, "A/URI")) {
      text += " " + std::string(pdf_to_text_string(ctx, uri));
    }
    // An annotation that names another (a popup its parent, a reply the
    // one it answers): which of the page's it is.
    const auto index_on_page = [&](pdf_obj* other) {
      for (int j = 0; j < pdf_array_len(ctx, annots); ++j) {
        if (pdf_to_num(ctx, pdf_array_get(ctx, annots, j)) == pdf_to_num(ctx, other)) {
          return std::to_string(j);
        }
      }
      return std::string("none of the page's");
    };
    // /Parent is read for popups only, because on a widget the same key leads to its form field
    // and not to an annotation.
    if (pdf_obj* parent = pdf_dict_get(ctx, annot, PDF_NAME(Parent)); parent && text == "Popup") {
      text += " of " + index_on_page(parent);
    }
    if (pdf_obj* popup = pdf_dict_get(ctx, annot, PDF_NAME(Popup))) {
      text += " with popup " + index_on_page(popup);
    }
    if (pdf_obj* answered = pdf_dict_get(ctx, annot, PDF_NAME(IRT))) {
      text += " replying to " + index_on_page(answered);
      // /RT/R means an ordinary reply, which is also what a missing /RT stands for, so only Group
      // adds words.
      if (pdf_name_eq(ctx, pdf_dict_gets(ctx, annot, "RT"), PDF_NAME(Group))) {
        text += " as a group";
      }
    }
    // A target with /P points at an attachment annotation by page and name; one without it names a
    // file by /N and is handled in the branch below.
    if (pdf_obj* target = pdf_dict_getp(ctx, annot, "A/T");
        target && pdf_dict_get(ctx, target, PDF_NAME(P))) {
      // The file of an attachment annotation: which of its page's it is.
      const int on = pdf_to_int(ctx, pdf_dict_get(ctx, target, PDF_NAME(P)));
      const std::string name = pdf_to_text_string(ctx, pdf_dict_get(ctx, target, PDF_NAME(A)));
      // MuPDF raises an error for a page index out of range, so the index is checked first. A null
      // list has length 0, which leaves the answer at "none".
      pdf_obj* listed = on >= 0 && on < pdf_count_pages(ctx, doc)
                            ? pdf_dict_get(ctx, pdf_lookup_page_obj(ctx, doc, on), PDF_NAME(Annots))
                            : nullptr;
      std::string which = "none";
      for (int j = 0; j < pdf_array_len(ctx, listed); ++j) {
        // The target's /A is matched as text against each annotation's /NM, so a link is found
        // only if the output gave the annotation that very name. An /A that is still an index
        // number reads as an empty text here, not as a position.
        if (pdf_to_text_string(ctx, pdf_dict_gets(ctx, pdf_array_get(ctx, listed, j), "NM")) ==
            name) {
          which = std::to_string(j);
        }
      }
      text += " into the file of annotation " + which + " on page " + std::to_string(on);
    } else if (target) {
      text +=
          std::string(" into ") + pdf_to_text_string(ctx, pdf_dict_get(ctx, target, PDF_NAME(N)));
      // A text string is a named place in the attached file and an array starts with a page number
      // there. With neither, nothing is added, which is how a link that opens the file at its
      // start reads.
      pdf_obj* place = pdf_dict_getp(ctx, annot, "A/D");
      if (pdf_is_string(ctx, place)) {
        text += std::string(" at ") + pdf_to_text_string(ctx, place);
      } else if (pdf_is_array(ctx, place)) {
        text += " at page " + std::to_string(pdf_to_int(ctx, pdf_array_get(ctx, place, 0)));
      }
      if (pdf_to_bool(ctx, pdf_dict_getp(ctx, annot, "A/NewWindow"))) {
        text += " in a new window";
      }
    }
    found.push_back(text);
  }
  return found;
}

// Each item of the outline, as "title->page" with its children's depth in
// leading dots.
void read_outline(fz_outline* item, int depth, std::vector<std::string>& into) {
  // Siblings are walked in the loop and children by recursion right after their parent, so the
  // list is in reading order. A title at depth 2 on page 1 becomes "..One a->1". An empty outline
  // arrives as null and adds nothing.
  for (; item != nullptr; item = item->next) {
    into.push_back(std::string(size_t(depth), '.') + item->title + "->" +
                   std::to_string(item->page.page));
    read_outline(item->down, depth + 1, into);
  }
}

std::vector<std::string> outline_of(pdf_document* doc) {
  // The outline belongs to the caller, so it is dropped below, after read_outline has copied the
  // titles into strings of its own.
  fz_outline* outline =
      mupdf_call([&](fz_context* ctx) { return fz_load_outline(ctx, &doc->super); });
  std::vector<std::string> items;
  read_outline(outline, 0, items);
  fz_drop_outline(mupdf_context(), outline);
  return items;
}

// Each field's full name and value.
std::map<std::string, std::string> fields_of(pdf_document* doc) {
  // Reads the top-level fields only; widgets_of further down follows nested ones. Two fields of
  // the same name would fall together under one key, so the expected "name#2" and "agree#2" also
  // show that the second entry's fields were renamed and not merged.
  std::map<std::string, std::string> fields;
  fz_context* ctx = mupdf_context();
  pdf_obj* list = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
  for (int i = 0; i < pdf_array_len(ctx, list); ++i) {
    pdf_obj* field = pdf_array_get(ctx, list, i);
    pdf_obj* value = pdf_dict_get(ctx, field, PDF_NAME(V));
    // A checkbox holds its state as a PDF name (/Yes) and a text field holds a string, and each
    // needs its own accessor to give the value as text.
    fields[pdf_dict_get_text_string(ctx, field, PDF_NAME(T))] =
        pdf_is_name(ctx, value) ? pdf_to_name(ctx, value) : pdf_to_text_string(ctx, value);
  }
  return fields;
}

// pdftoppm counts pages from 1, hence page + 1. At 36 dots an inch a 200 x 300 point page becomes
// 100 x 150 pixels.
QImage poppler_render(const QString& pdf, int page, const QString& scratch) {
  const QString prefix = scratch + QStringLiteral("/page");
  const QString number = QString::number(page + 1);
  run_program(QStringLiteral("pdftoppm"),
              {"-r", "36", "-f", number, "-l", number, "-singlefile", pdf, prefix});
  // With -singlefile the output is exactly the prefix plus .ppm, without a page number, so each
  // call writes over the last picture. The image is loaded before returning, which lets two calls
  // in one comparison share a scratch folder.
  return QImage(prefix + QStringLiteral(".ppm")).convertToFormat(QImage::Format_RGB888);
}

// Every page of `source` shows in the output from page `first` on as in
// the source, in MuPDF and in poppler.
void expect_same_pages(const QString& output, int first, const QString& source, int count,
                       const QString& scratch) {
  // Two independent renderers are asked because one may overlook or repair what the other shows
  // wrongly. Output page first + i is set against source page i: with first 4, page 5 of the
  // output must look like page 1 of the source.
  const pdf_owner out = open_pdf_file(output);
  const pdf_owner in = open_pdf_file(source);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(render_page(out.get(), first + i, 150), render_page(in.get(), i, 150))
        << "MuPDF, page " << first + i;
    EXPECT_EQ(poppler_render(output, first + i, scratch), poppler_render(source, i, scratch))
        << "poppler, page " << first + i;
  }
}

// One way to run the same three entries: the memory limit handed to bind_folder, which entries get
// a bookmark, and the outline that must come of it. Pages, annotations and fields are expected to
// be the same in each case.
struct bound_case {
  const char* name;
  size_t memory_budget;
  bookmarks marks;
  std::vector<std::string> outline;
};

class pdf_entry_test : public ::testing::TestWithParam<bound_case> {};

// Binds the same PDF twice with an image between the copies, so that clashing field and
// destination names and shifted page numbers all show up. The output pages are 0 to 2 from the
// first copy, 3 from the image and 4 to 6 from the second.
TEST_P(pdf_entry_test, pages_annotations_fields_and_outline_come_as_they_are) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("entries"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // Kept beside the entries folder, not in it, so that it is not bound itself and stays as the
  // reference to compare with.
  const QString source = dir.filePath(QStringLiteral("source.pdf"));
  write_bytes(source, annotated_pdf());
  QFile::copy(source, folder_file(folder, "1.pdf"));
  write_image(folder_file(folder, "2.png"), 40, 30, "PNG");
  QFile::copy(source, folder_file(folder, "3.pdf"));
  const QString output = dir.filePath(QStringLiteral("bound.pdf"));
  bind_folder(
      folder, output, [](const QString&) {}, GetParam().memory_budget, GetParam().marks);

  run_program(QStringLiteral("qpdf"), {"--check", output});
  const pdf_owner out = open_pdf_file(output);
  ASSERT_EQ(mupdf_call([&](fz_context* ctx) { return pdf_count_pages(ctx, out.get()); }),
            2 * annotated_pages + 1);
  // The first output page of each copy: 0, and 3 + 1 = 4 after the image.
  for (const int first : {0, annotated_pages + 1}) {
    expect_same_pages(output, first, source, annotated_pages, dir.path());
    // The source page lists seven annotations and six are expected, as the link that runs a script
    // is left out. The named destination and the /GoTo action both mean the source's second page,
    // so both must read first + 1: page 1 for the first copy and page 5 for the second. A
    // destination still pointing into the other copy would fail here.
    EXPECT_EQ(
        annotations_of(out.get(), first),
        (std::vector<std::string>{"Link->" + std::to_string(first + 2), "Link https://example.org/",
                                  "Link->" + std::to_string(first + 1),
                                  "Link->" + std::to_string(first + 1), "Text", "Highlight"}));
    EXPECT_EQ(annotations_of(out.get(), first + 1), (std::vector<std::string>{"Widget", "Widget"}));
    EXPECT_TRUE(annotations_of(out.get(), first + 2).empty());
  }
  // The second copy's fields get "#2". Fields of one full name count as one field in a PDF, so
  // without new names a value typed into one copy would appear in the other.
  EXPECT_EQ(fields_of(out.get()),
            (std::map<std::string, std::string>{
                {"name", "Alice"}, {"agree", "Yes"}, {"name#2", "Alice"}, {"agree#2", "Yes"}}));
  EXPECT_EQ(outline_of(out.get()), GetParam().outline);
}

// Each document's own outline hangs one level below a bookmark with its file name. The image gets
// no bookmark here, but its page still counts, so 3.pdf starts at 4.
const std::vector<std::string> entry_outlines{"1.pdf->0", ".One->0", "..One a->1", ".Two->2",
                                              "3.pdf->4", ".One->4", "..One a->5", ".Two->6"};

// A budget of 1 is exceeded by any entry, so the second and third runs take the spooling path
// while the first keeps to the default budget. The first two share one expected outline: where the
// data is held must not change the result. The third also marks the image, which adds "2.png->3".
INSTANTIATE_TEST_SUITE_P(runs, pdf_entry_test,
                         ::testing::Values(bound_case{"in_memory", default_memory_budget,
                                                      bookmarks::of_documents, entry_outlines},
                                           bound_case{"spooled_after_each_entry", 1,
                                                      bookmarks::of_documents, entry_outlines},
                                           bound_case{"every_entry_marked",
                                                      1,
                                                      bookmarks::of_every_entry,
                                                      {"1.pdf->0", ".One->0", "..One a->1",
                                                       ".Two->2", "2.png->3", "3.pdf->4", ".One->4",
                                                       "..One a->5", ".Two->6"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// One page, the page tree node and the page with what `pages_extra` and
// `page_extra` add.
QByteArray one_page_pdf(const QByteArray& pages_extra, const QByteArray& page_extra) {
  // The page tree node has no /Count of its own, so pages_extra must bring one. That lets a case
  // state a false count, and attributes such as /Rotate placed there reach the page by
  // inheritance.
  return pdf_of({obj("<</Type/Catalog/Pages 2 0 R>>"),
                 obj("<</Type/Pages/Kids[3 0 R]" + pages_extra + ">>"),
                 obj("<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 300]/Contents 4 0 R"
                     "/Resources<</Font<</Helv 5 0 R>>>>" +
                     page_extra + ">>"),
                 stream("<<>>", page_text("Page", "1 0 0")),
                 obj("<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>")});
}

// One page showing a 64 x 48 JPEG image of `jpeg`, its first `kept`
// bytes (all where 0), over a red square.
QByteArray jpeg_page_pdf(const QString& scratch, qsizetype kept) {
  // The picture is written to the scratch folder, which must not be the entries folder, or it
  // would be bound as an entry.
  const QString path = scratch + QStringLiteral("/picture.jpg");
  save_image(test_pattern(64, 48), path, "JPEG", 90);
  QByteArray jpeg = read_bytes(path);
  // Cutting happens before the stream is built, so the PDF around the data is sound and only the
  // JPEG is damaged. The red square is drawn apart from the image and must show even where the
  // image gives nothing.
  if (kept > 0) {
    jpeg.truncate(kept);
  }
  return pdf_of({obj("<</Type/Catalog/Pages 2 0 R>>"), obj("<</Type/Pages/Kids[3 0 R]/Count 1>>"),
                 obj("<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 4 0 R"
                     "/Resources<</XObject<</Im 5 0 R>>>>>>"),
                 stream("<<>>", "1 0 0 rg 5 5 30 30 re f q 64 0 0 48 20 40 cm /Im Do Q"),
                 stream("<</Type/XObject/Subtype/Image/Width 64/Height 48/ColorSpace/DeviceRGB"
                        "/BitsPerComponent 8/Filter/DCTDecode>>",
                        jpeg)});
}

// One page drawn by `contents`.
QByteArray drawn_page_pdf(const QByteArray& contents) {
  return pdf_of({obj("<</Type/Catalog/Pages 2 0 R>>"), obj("<</Type/Pages/Kids[3 0 R]/Count 1>>"),
                 obj("<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 4 0 R>>"),
                 stream("<<>>", contents)});
}

// One page drawn by Flate data cut in half, garbage after it; with
// `repaired` in a file whose cross-reference MuPDF must rebuild.
QByteArray cut_flate_pdf(bool repaired) {
  // qCompress puts a four-byte length before the zlib data, which a FlateDecode stream must not
  // have, so mid(4) drops it.
  const QByteArray zlib =
      qCompress(QByteArray("1 0 0 rg 10 10 40 40 re f 0 0 1 rg 50 50 40 40 re f")).mid(4);
  QByteArray pdf =
      pdf_of({obj("<</Type/Catalog/Pages 2 0 R>>"), obj("<</Type/Pages/Kids[3 0 R]/Count 1>>"),
              obj("<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 4 0 R>>"),
              stream("<</Filter/FlateDecode>>", zlib.left(zlib.size() / 2) + "garbage")});
  if (repaired) {
    // "startxref" and its line end are ten characters, so this is where the offset's first digit
    // stands. The 7 put before it turns an offset of 500 into 7500, beyond the end of so small a
    // file, and the cross-reference table is not found there. Nothing before this place moves, so
    // the objects stay where they were.
    const qsizetype at = pdf.lastIndexOf("startxref\n") + 10;
    pdf.insert(at, '7');
  }
  return pdf;
}

// A page tree whose second kid, a node, lists the root again: readers
// reach the one page.
QByteArray looped_tree_pdf(const QByteArray& back_up) {
  // The page is object 3 and the looping node object 5; back_up becomes that node's /Kids. With "2
  // 0 R" it leads to the root again and adds no page. With "5 0 R 3 0 R" it lists itself and then
  // the same page once more, so the page is reached twice.
  return pdf_of({obj("<</Type/Catalog/Pages 2 0 R>>"),
                 obj("<</Type/Pages/Kids[3 0 R 5 0 R]/Count 2>>"),
                 obj("<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Contents 4 0 R>>"),
                 stream("<<>>", "0 0 1 rg 10 10 50 50 re f"),
                 obj("<</Type/Pages/Parent 2 0 R/Kids[" + back_up + "]/Count 1>>")});
}

// The members are plain function pointers, so the lambdas in the list of cases cannot capture
// anything; what they need on disk goes into the scratch folder they are handed.
struct shown_case {
  const char* name;
  QByteArray (*make)(const QString& scratch);
  // What the pages must look like; null: the source, decrypted.
  QByteArray (*reference)() = nullptr;
  // The source's damage, which readers pass over, is carried as it is.
  bool damaged = false;
};

// The warnings of `qpdf --check` on `pdf`, without the file's name and
// the places (offsets, object numbers) that binding moves.
QStringList qpdf_warnings(const QString& pdf) {
  QProcess qpdf;
  qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
  EXPECT_TRUE(qpdf.waitForFinished(60000));
  // qpdf exits with 3 when it found only warnings and with 2 on errors, so damage that it can read
  // past is accepted here and a file it cannot make sense of is not.
  EXPECT_TRUE(qpdf.exitCode() == 0 || qpdf.exitCode() == 3) << qpdf.exitCode();
  QStringList warnings;
  static const QRegularExpression places(QStringLiteral("[0-9]+"));
  for (const QString& line : QString::fromUtf8(qpdf.readAllStandardError()).split('\n')) {
    if (line.startsWith(QStringLiteral("WARNING: "))) {
      // The path goes first and the digits after it. The other way round, the digits in the path,
      // such as the 1 of 1.pdf, would already be N and the path would no longer match. "(object 4
      // 0, offset 210)" becomes "(object N N, offset N)", which is the same for source and output.
      warnings << QString(line).remove(pdf).replace(places, QStringLiteral("N"));
    }
  }
  return warnings;
}

class shown_as_its_source_test : public ::testing::TestWithParam<shown_case> {};

// Each case makes a single entry, binds it and compares the look of the result with a reference.
// Cases marked as damaged must keep their damage and add none, and the others must pass qpdf's
// check.
TEST_P(shown_as_its_source_test, binds_and_shows_as_its_source) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("entries"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString source = folder_file(folder, "1.pdf");
  write_bytes(source, GetParam().make(dir.path()));
  const QString output = dir.filePath(QStringLiteral("bound.pdf"));
  // Only the binding is timed. A false page count or a loop in the page tree or the outline must
  // not make the work grow with what the file claims to hold.
  const auto start = std::chrono::steady_clock::now();
  bind_folder(folder, output, [](const QString&) {});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  if (GetParam().damaged) {
    // What qpdf says of the output it says of the source too (which may
    // add how it was repaired).
    const QStringList warnings = qpdf_warnings(output);
    const QStringList source_warnings = qpdf_warnings(source);
    // An output without warnings would mean that the damaged data had been redrawn or dropped. The
    // comparison goes one way only: each warning about the output must be known from the source,
    // while the source may have more.
    EXPECT_FALSE(warnings.isEmpty());
    for (const QString& warning : warnings) {
      EXPECT_TRUE(source_warnings.contains(warning))
          << warning.toStdString() << " not in " << source_warnings.join('\n').toStdString();
    }
  } else {
    run_program(QStringLiteral("qpdf"), {"--check", output});
  }
  const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
  // A reference of its own is needed where the source is a poor yardstick for the renderers, as
  // with a page count of billions or a page tree that loops.
  if (GetParam().reference != nullptr) {
    write_bytes(plain, GetParam().reference());
  } else {
    // The source as readers see it, decrypted where it was encrypted.
    run_program(QStringLiteral("qpdf"), {"--decrypt", source, plain});
  }
  const pdf_owner out = open_pdf_file(output);
  // The output must not be encrypted even when its entry was, so the trailer may have no /Encrypt.
  EXPECT_EQ(mupdf_call([&](fz_context* ctx) {
              return pdf_dict_get(ctx, pdf_trailer(ctx, out.get()), PDF_NAME(Encrypt));
            }),
            nullptr);
  // The number of pages compared is the output's own. For the tree that loops back to itself this
  // is two, which its reference matches by listing one page twice.
  expect_same_pages(output, 0, plain, int(page_sizes(out.get()).size()), dir.path());
}

INSTANTIATE_TEST_SUITE_P(
    sources, shown_as_its_source_test,
    ::testing::Values(
        shown_case{"rotated_and_cropped",
                   [](const QString&) {
                     // The rotation stands on the page tree node and the crop box on the page, so
                     // a copy that takes only the page's own keys would lose the turn.
                     return one_page_pdf("/Count 1/Rotate 270", "/CropBox[20 30 150 280]");
                   }},
        shown_case{"owner_password_only",
                   [](const QString& scratch) {
                     // Both files lie in the scratch folder, outside the entries. qpdf writes the
                     // encrypted copy and the case hands back its bytes, which the test then
                     // stores as the entry. The reference is made from that entry with --decrypt.
                     const QString plain = scratch + QStringLiteral("/plain-source.pdf");
                     const QString locked = scratch + QStringLiteral("/locked.pdf");
                     write_bytes(plain, one_page_pdf("/Count 1", "/Rotate 90"));
                     run_program(QStringLiteral("qpdf"),
                                 {"--encrypt", "", "owner", "256", "--", plain, locked});
                     return read_bytes(locked);
                   }},
        // 794 bytes like these once made a run allocate 11 GB.
        shown_case{"page_count_of_billions",
                   [](const QString&) { return one_page_pdf("/Count 1410065407", ""); },
                   [] { return one_page_pdf("/Count 1", ""); }},
        // Damaged JPEG data draws as much of the image as it holds, or
        // nothing of it: the page is bound as readers draw it.
        shown_case{"a_jpeg_cut_in_its_scan",
                   [](const QString& scratch) { return jpeg_page_pdf(scratch, 900); }, nullptr,
                   true},
        shown_case{"a_jpeg_cut_before_its_frame",
                   [](const QString& scratch) { return jpeg_page_pdf(scratch, 40); }, nullptr,
                   true},
        shown_case{"a_jpeg_of_no_data",
                   [](const QString& scratch) { return jpeg_page_pdf(scratch, 1); }, nullptr, true},
        // Contents that readers stop or skip at where they go wrong.
        shown_case{"contents_with_an_unknown_operator",
                   [](const QString&) {
                     // The blue square after the unknown word must show too, since readers pass
                     // over the word and go on. The case is not marked as damaged, so qpdf's check
                     // has to accept the copied contents.
                     return drawn_page_pdf(
                         "1 0 0 rg 10 10 40 40 re f bogus 0 0 1 rg 50 50 40 40 re f");
                   }},
        shown_case{"contents_with_an_unterminated_string",
                   [](const QString&) {
                     // The string swallows the rest of the stream, so the red square before it is
                     // all there is to see. Contents joined to these without a break would be
                     // swallowed as well.
                     return drawn_page_pdf("1 0 0 rg 10 10 40 40 re f BT /F1 12 Tf (never ends");
                   },
                   nullptr, true},
        shown_case{"contents_with_an_unbalanced_dictionary",
                   [](const QString&) {
                     // The dictionary is not closed before BDC, so whatever follows may be read as
                     // part of it. What counts is that source and output are read alike, not what
                     // is drawn.
                     return drawn_page_pdf(
                         "1 0 0 rg 10 10 40 40 re f /P <</MCID 0 BDC 0 g 5 5 m 90 90 l S");
                   },
                   nullptr, true},
        shown_case{"contents_whose_flate_data_is_cut",
                   [](const QString&) { return cut_flate_pdf(false); }, nullptr, true},
        shown_case{"contents_cut_in_a_file_mupdf_repairs",
                   [](const QString&) { return cut_flate_pdf(true); },
                   [] { return cut_flate_pdf(false); }, true},
        shown_case{"a_page_tree_looping_back_to_its_root",
                   [](const QString&) { return looped_tree_pdf("2 0 R"); },
                   [] { return drawn_page_pdf("0 0 1 rg 10 10 50 50 re f"); }},
        shown_case{"a_page_tree_looping_back_to_itself",
                   [](const QString&) { return looped_tree_pdf("5 0 R 3 0 R"); },
                   [] {
                     // Object 5 leads to itself, which is passed over, and then to page 3 for the
                     // second time. The sound equivalent is a tree that lists page 3 twice, with a
                     // count of 2.
                     return pdf_of({obj("<</Type/Catalog/Pages 2 0 R>>"),
                                    obj("<</Type/Pages/Kids[3 0 R 3 0 R]/Count 2>>"),
                                    obj("<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]"
                                        "/Contents 4 0 R>>"),
                                    stream("<<>>", "0 0 1 rg 10 10 50 50 re f")});
                   }},
        shown_case{"outline_in_a_loop",
                   [](const QString&) {
                     // The one outline item is its own next sibling and its own first child, so a
                     // walk that does not remember where it has been would not end in either
                     // direction.
                     return pdf_of({obj("<</Type/Catalog/Pages 2 0 R/Outlines 5 0 R>>"),
                                    obj("<</Type/Pages/Kids[3 0 R]/Count 1>>"),
                                    obj("<</Type/Page/Parent 2 0 R/MediaBox[0 0 90 90]"
                                        "/Contents 4 0 R>>"),
                                    stream("<<>>", "1 0 0 rg 10 10 50 50 re f"),
                                    obj("<</First 6 0 R/Last 6 0 R>>"),
                                    obj("<</Title(Loop)/Parent 5 0 R/Next 6 0 R/First 6 0 R"
                                        "/Dest[3 0 R/Fit]>>")});
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// One page with two layers, each a square drawn in its marked content:
// red, shown, and blue, hidden, with a green square annotation in the
// hidden layer too. The blue layer is hidden by /OFF, or with
// `hidden_by_base_state` by a base state OFF that /ON lifts for the red.
// The layers' names end in `suffix`.
QByteArray layered_pdf(bool hidden_by_base_state, const QByteArray& suffix) {
  // Both settings give the same view: red on, blue off. In the first form the groups are on unless
  // /OFF lists them; in the second they are off unless /ON lists them. Joining entries has to
  // bring the two under one default configuration, although their base states contradict each
  // other.
  const QByteArray config = hidden_by_base_state ? "/BaseState/OFF/ON[5 0 R]" : "/OFF[6 0 R]";
  return pdf_of({
      obj("<</Type/Catalog/Pages 2 0 R/OCProperties<</OCGs[5 0 R 6 0 R]"
          "/D<<" +
          config + "/Order[5 0 R 6 0 R]/RBGroups[[5 0 R 6 0 R]]>>>>>>"),
      obj("<</Type/Pages/Kids[3 0 R]/Count 1>>"),
      obj("<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]/Contents 4 0 R"
          "/Resources<</Properties<</red 5 0 R/blue 6 0 R>>>>/Annots[7 0 R]>>"),
      stream("<<>>",
             "/OC /red BDC 1 0 0 rg 20 20 60 60 re f EMC "
             "/OC /blue BDC 0 0 1 rg 100 100 60 60 re f EMC"),
      obj("<</Type/OCG/Name(Red" + suffix + ")>>"),
      obj("<</Type/OCG/Name(Blue" + suffix + ")>>"),
      obj("<</Type/Annot/Subtype/Square/Rect[20 120 80 180]/OC 6 0 R/AP<</N 8 0 R>>>>"),
      stream("<</Type/XObject/Subtype/Form/BBox[0 0 60 60]>>", "0 1 0 rg 0 0 60 60 re f"),
  });
}

// The /Name of each group of `list`, in order.
std::vector<std::string> layer_names(pdf_obj* list) {
  // Groups are read by name because their object numbers change on binding. A missing list gives
  // an empty result, so a lost /OFF shows as a difference from the names expected.
  std::vector<std::string> names;
  fz_context* ctx = mupdf_context();
  for (int i = 0; i < pdf_array_len(ctx, list); ++i) {
    names.push_back(pdf_dict_get_text_string(ctx, pdf_array_get(ctx, list, i), PDF_NAME(Name)));
  }
  return names;
}

// The entries in binding order. Each becomes exactly one page, so the position in this list is
// also the page index in the output.
struct layered_case {
  const char* name;
  size_t memory_budget;
  std::vector<const char*> entries;  // "off", "base" (the two ways to hide) or "png"
};

class layered_entry_test : public ::testing::TestWithParam<layered_case> {};

// Checks hidden layers twice: by what the renderers show, and by the structure that viewers use
// for their layer panel.
TEST_P(layered_entry_test, hidden_layers_stay_hidden) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("entries"));
  ASSERT_TRUE(QDir().mkpath(folder));
  std::vector<std::pair<int, QString>> sources;  // first page in the output, source
  int page = 0;
  for (const char* kind : GetParam().entries) {
    const QString name = QString::number(page + 1);
    if (std::string(kind) == "png") {
      write_image(folder + QLatin1Char('/') + name + QStringLiteral(".png"), 40, 30, "PNG");
    } else {
      const QString source = dir.filePath(name + QStringLiteral("-source.pdf"));
      const bool base = std::string(kind) == "base";
      // The suffix keeps the group names of the two kinds apart, so that the lists read back below
      // show which entry a group came from.
      write_bytes(source, layered_pdf(base, base ? " B" : ""));
      // The source itself hides the blue square and the green one.
      const pdf_owner in = open_pdf_file(source);
      const QImage shown = render_page(in.get(), 0, 200);
      // Pixels count from the top and PDF units from the bottom of the 200-unit page, so (50, 150)
      // lies in the red square, (130, 70) at height 130 in the blue one, and (50, 50) at height
      // 150 in the green one. Without these checks a source that hid nothing would still match its
      // copy.
      ASSERT_EQ(shown.pixelColor(50, 150), QColor(Qt::red)) << kind;
      ASSERT_EQ(shown.pixelColor(130, 70), QColor(Qt::white)) << kind;
      ASSERT_EQ(shown.pixelColor(50, 50), QColor(Qt::white)) << kind;
      QFile::copy(source, folder + QLatin1Char('/') + name + QStringLiteral(".pdf"));
      sources.emplace_back(page, source);
    }
    ++page;
  }
  const QString output = dir.filePath(QStringLiteral("bound.pdf"));
  bind_folder(
      folder, output, [](const QString&) {}, GetParam().memory_budget);

  run_program(QStringLiteral("qpdf"), {"--check", output});
  for (const auto& [first, source] : sources) {
    expect_same_pages(output, first, source, 1, dir.path());
  }
  const pdf_owner out = open_pdf_file(output);
  fz_context* ctx = mupdf_context();
  pdf_obj* layers = pdf_dict_getp(ctx, pdf_trailer(ctx, out.get()), "Root/OCProperties");
  std::vector<std::string> all;
  std::vector<std::string> hidden;
  // Builds the expected lists from the entries: each PDF adds its two groups to all and its blue
  // one to hidden, while an image adds none.
  for (const char* kind : GetParam().entries) {
    const std::string suffix = std::string(kind) == "base" ? " B" : "";
    if (std::string(kind) != "png") {
      all.insert(all.end(), {"Red" + suffix, "Blue" + suffix});
      hidden.push_back("Blue" + suffix);
    }
  }
  EXPECT_EQ(layer_names(pdf_dict_get(ctx, layers, PDF_NAME(OCGs))), all);
  // The output hides through /OFF whichever way the source did it, so a blue group hidden by its
  // base state has to appear here by name.
  EXPECT_EQ(layer_names(pdf_dict_getp(ctx, layers, "D/OFF")), hidden);
  EXPECT_EQ(layer_names(pdf_dict_getp(ctx, layers, "D/Order")), all);
  // Each PDF keeps its one radio-button set. If the sets were merged, switching on a layer of one
  // entry would switch off a layer of another.
  EXPECT_EQ(pdf_array_len(ctx, pdf_dict_getp(ctx, layers, "D/RBGroups")), int(sources.size()));
  // What each page's content and annotation name are the groups listed.
  for (size_t i = 0; i < sources.size(); ++i) {
    pdf_obj* page_obj = pdf_lookup_page_obj(ctx, out.get(), sources[i].first);
    // /OFF holds one group per PDF in entry order, as the comparison with hidden has just shown,
    // so its item i belongs to source i.
    pdf_obj* off = pdf_array_get(ctx, pdf_dict_getp(ctx, layers, "D/OFF"), int(i));
    EXPECT_EQ(pdf_to_num(ctx, pdf_dict_getp(ctx, page_obj, "Resources/Properties/blue")),
              pdf_to_num(ctx, off));
    EXPECT_EQ(
        pdf_to_num(
            ctx,
            pdf_dict_get(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, page_obj, PDF_NAME(Annots)), 0),
                         PDF_NAME(OC))),
        pdf_to_num(ctx, off));
  }
}

// The two kinds of PDF are bound together so that their opposite base states meet, once within the
// default memory budget and once with a budget of 1. In the last case both entries bring groups of
// the same names and settings, and the lists must still hold Red and Blue twice, each page using
// its own pair.
INSTANTIATE_TEST_SUITE_P(
    runs, layered_entry_test,
    ::testing::Values(layered_case{"with_an_image", default_memory_budget, {"off", "png"}},
                      layered_case{"two_in_memory", default_memory_budget, {"off", "png", "base"}},
                      layered_case{"two_spooled", 1, {"off", "png", "base"}},
                      // Equal groups in two entries, which MuPDF 1.21 would
                      // take for one.
                      layered_case{"the_same_twice", default_memory_budget, {"off", "png", "off"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(pdf_entry, a_page_tree_nested_too_deeply_is_refused) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("entries"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // 200 nodes, each the only kid of the one before.
  std::vector<QByteArray> objects{obj("<</Type/Catalog/Pages 2 0 R>>")};
  // Node i is object i + 2 and its only kid is i + 3. The last node, for i = 199, is object 201
  // and points to 202, the page added after the loop. That is well past the limit of 64 levels.
  constexpr int levels = 200;
  for (int i = 0; i < levels; ++i) {
    const QByteArray kid = QByteArray::number(i + 3);
    objects.push_back(obj("<</Type/Pages/Kids[" + kid + " 0 R]/Count 1/MediaBox[0 0 9 9]>>"));
  }
  objects.push_back(obj("<</Type/Page>>"));
  const QString entry = folder_file(folder, "1.pdf");
  write_bytes(entry, pdf_of(objects));
  std::string report = "no failure";
  try {
    bind_folder(folder, dir.filePath(QStringLiteral("bound.pdf")), [](const QString&) {});
  } catch (const std::exception& failure) {
    report = failure.what();
  }
  // The whole message is compared, so the entry's path with native separators and the limit are
  // both part of what is fixed here.
  EXPECT_EQ(report, "entry \"" + QDir::toNativeSeparators(entry).toStdString() +
                        "\": its page tree is nested more than 64 levels deep");
}

// Four pages labelled i, ii, 1, 2 (a book's front matter and its text),
// with a file attached.
QByteArray labelled_pdf(const QByteArray& attached) {
  // The label ranges start at page indexes 0 and 2. Each starts counting at 1 anew, which gives i,
  // ii and then 1, 2. The attachment is object 7, with its data in stream 8.
  return pdf_of({
      obj("<</Type/Catalog/Pages 2 0 R/PageLabels<</Nums[0<</S/r>>2<</S/D>>]>>"
          "/Names<</EmbeddedFiles<</Names[(notes.txt)7 0 R]>>>>>>"),
      obj("<</Type/Pages/Kids[3 0 R 4 0 R 5 0 R 6 0 R]/Count 4/MediaBox[0 0 100 100]>>"),
      obj("<</Type/Page/Parent 2 0 R>>"),
      obj("<</Type/Page/Parent 2 0 R>>"),
      obj("<</Type/Page/Parent 2 0 R>>"),
      obj("<</Type/Page/Parent 2 0 R>>"),
      obj("<</Type/Filespec/F(notes.txt)/UF(notes.txt)/EF<</F 8 0 R>>>>"),
      stream("<</Type/EmbeddedFile>>", attached),
  });
}

// Each page's label as qpdf reads it: its prefix and its number, as Roman
// or Arabic numerals.
QStringList labels_of(const QString& pdf) {
  const QString pages = QString::fromUtf8(
      run_program(QStringLiteral("qpdf"),
                  {QStringLiteral("--json=2"), QStringLiteral("--json-key=pages"), pdf}));
  QStringList labels;
  // A label is null or a dictionary with no inner braces, so the match can end at the first
  // closing brace. A null label matches too and adds an empty string, which keeps the list aligned
  // with the pages.
  const QRegularExpression label(QStringLiteral("\"label\": (null|\\{[^}]*\\})"));
  const QRegularExpression style(QStringLiteral("\"/S\": \"/(.)\""));
  const QRegularExpression start(QStringLiteral("\"/St\": ([0-9]+)"));
  for (const QRegularExpressionMatch& match : label.globalMatch(pages)) {
    const QString dict = match.captured(1);
    // The style letter followed by the number: "r2" is ii and "D6" is 6. Letters and digits come
    // from separate searches, so the order of the keys in the dictionary does not matter.
    labels << style.match(dict).captured(1) + start.match(dict).captured(1);
  }
  return labels;
}

// A PDF keeps its own labels among the numbered pages around it, and its
// attachments, their bytes unchanged; a second file of the same name is
// named apart.
TEST(pdf_entry, keeps_its_page_labels_and_its_attachments) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("entries"));
  ASSERT_TRUE(QDir().mkpath(folder));
  write_image(folder_file(folder, "1.png"), 40, 30, "PNG");
  write_bytes(folder_file(folder, "2.pdf"), labelled_pdf("first notes\n"));
  write_image(folder_file(folder, "3.png"), 40, 30, "PNG");
  // The length is given because the text holds a zero byte, at which a plain C string would end: 6
  // + 1 + 5 = 12 bytes. It shows that attachments are carried as data and not as text.
  write_bytes(folder_file(folder, "4.pdf"), labelled_pdf(QByteArray("second\0notes", 12)));
  const QString bound = dir.filePath(QStringLiteral("bound.pdf"));
  bind_folder(folder, bound, [](const QString&) {});

  // 1, then i ii 1 2, then 6, then i ii 1 2.
  EXPECT_EQ(labels_of(bound),
            (QStringList{QStringLiteral("D1"), QStringLiteral("r1"), QStringLiteral("r2"),
                         QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D6"),
                         QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("D1"),
                         QStringLiteral("D2")}));
  const QString listed = QString::fromUtf8(
      run_program(QStringLiteral("qpdf"), {QStringLiteral("--list-attachments"), bound}));
  EXPECT_TRUE(listed.contains(QStringLiteral("notes.txt ->"))) << listed.toStdString();
  EXPECT_TRUE(listed.contains(QStringLiteral("notes.txt (2) ->"))) << listed.toStdString();
  EXPECT_EQ(
      run_program(QStringLiteral("qpdf"), {QStringLiteral("--show-attachment=notes.txt"), bound}),
      QByteArray("first notes\n"));
  EXPECT_EQ(run_program(QStringLiteral("qpdf"),
                        {QStringLiteral("--show-attachment=notes.txt (2)"), bound}),
            QByteArray("second\0notes", 12));
  run_program(QStringLiteral("qpdf"), {QStringLiteral("--check"), bound});
}

// The action is the link's /A dictionary as it stands in the source. The two results are texts in
// the form that annotations_of gives.
struct embedded_link_case {
  const char* name;
  const char* action;
  // What the link of each of two copies of the entry becomes (the second's
  // attachment is "notes.txt (2)", its page the output's second); null:
  // left out.
  const char* first;
  const char* second;
};

class embedded_link_test : public ::testing::TestWithParam<embedded_link_case> {};

// A link into a file attached to the entry, in its /EmbeddedFiles or by
// an attachment annotation, opens it under its name or on its page in the
// output; one that leads out of the entry, or to a file it does not hold,
// leads nowhere and goes.
TEST_P(embedded_link_test, leads_into_the_attachment_under_its_new_name) {
  // The same source is bound twice so that the attachment names clash. On its page, annotation 0
  // is the link, 1 an attachment without a name and 2 the one named clip; the indexes in the
  // actions and in the expected texts count in this order.
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("entries"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QByteArray source = pdf_of({
      obj("<</Type/Catalog/Pages 2 0 R"
          "/Names<</EmbeddedFiles<</Names[(notes.txt)5 0 R]>>>>>>"),
      obj("<</Type/Pages/Kids[3 0 R]/Count 1>>"),
      obj("<</Type/Page/Parent 2 0 R/MediaBox[0 0 100 100]/Annots[4 0 R 7 0 R 8 0 R]>>"),
      obj(QByteArray("<</Type/Annot/Subtype/Link/Rect[10 10 50 50]/Border[0 0 0]/A") +
          GetParam().action + ">>"),
      obj("<</Type/Filespec/F(notes.txt)/UF(notes.txt)/EF<</F 6 0 R>>>>"),
      stream("<</Type/EmbeddedFile>>", "notes\n"),
      obj("<</Type/Annot/Subtype/FileAttachment/Rect[60 60 70 70]/FS 5 0 R>>"),
      obj("<</Type/Annot/Subtype/FileAttachment/Rect[80 80 90 90]/FS 5 0 R/NM(clip)>>"),
  });
  write_bytes(folder_file(folder, "1.pdf"), source);
  write_bytes(folder_file(folder, "2.pdf"), source);
  const QString output = dir.filePath(QStringLiteral("bound.pdf"));
  bind_folder(folder, output, [](const QString&) {});

  run_program(QStringLiteral("qpdf"), {"--check", output});
  const pdf_owner out = open_pdf_file(output);
  // Each copy has one page, so the first copy's page is 0 and the second's is 1.
  int page = 0;
  for (const char* link : {GetParam().first, GetParam().second}) {
    std::vector<std::string> expected;
    // With null the link itself must be gone, not just its action, and the two attachment
    // annotations are all that remains on the page.
    if (link != nullptr) {
      expected.emplace_back(link);
    }
    expected.insert(expected.end(), {"FileAttachment", "FileAttachment"});
    EXPECT_EQ(annotations_of(out.get(), page), expected) << "page " << page;
    ++page;
  }
  // The attached files must survive whatever became of the link, so both names are read back in
  // each case.
  for (const char* name : {"notes.txt", "notes.txt (2)"}) {
    EXPECT_EQ(
        run_program(QStringLiteral("qpdf"), {QStringLiteral("--show-attachment=") + name, output}),
        QByteArray("notes\n"))
        << name;
  }
}

// For an annotation target the page in the action counts within the entry, so /P 0 must become 1
// in the second copy. The target found by its index must be named in the output, as annotations_of
// looks it up by /NM. The cases with null have no target that the output could hold: an annotation
// that is a link, page 5 of a one-page entry, a name not attached, another file, the file's
// parent, or no target at all.
INSTANTIATE_TEST_SUITE_P(
    actions, embedded_link_test,
    ::testing::Values(
        embedded_link_case{"by_name", "<</S/GoToE/T<</R/C/N(notes.txt)>>>>", "Link into notes.txt",
                           "Link into notes.txt (2)"},
        embedded_link_case{"at_a_named_place_in_a_new_window",
                           "<</S/GoToE/T<</R/C/N(notes.txt)>>/D(intro)/NewWindow true>>",
                           "Link into notes.txt at intro in a new window",
                           "Link into notes.txt (2) at intro in a new window"},
        embedded_link_case{"at_a_page_of_it", "<</S/GoToE/T<</R/C/N(notes.txt)>>/D[1/Fit]>>",
                           "Link into notes.txt at page 1", "Link into notes.txt (2) at page 1"},
        // A page of the entry is no place in the attached file: it opens
        // at its start.
        embedded_link_case{"at_a_page_of_the_entry",
                           "<</S/GoToE/T<</R/C/N(notes.txt)>>/D[3 0 R/Fit]>>",
                           "Link into notes.txt", "Link into notes.txt (2)"},
        // The annotation named by its index gets a name of its own.
        embedded_link_case{"to_an_attachment_annotation_by_its_index",
                           "<</S/GoToE/T<</R/C/P 0/A 1>>>>",
                           "Link into the file of annotation 1 on page 0",
                           "Link into the file of annotation 1 on page 1"},
        embedded_link_case{"to_an_attachment_annotation_by_its_name",
                           "<</S/GoToE/T<</R/C/P 0/A(clip)>>>>",
                           "Link into the file of annotation 2 on page 0",
                           "Link into the file of annotation 2 on page 1"},
        embedded_link_case{"to_an_annotation_that_attaches_nothing",
                           "<</S/GoToE/T<</R/C/P 0/A 0>>>>", nullptr, nullptr},
        embedded_link_case{"to_an_annotation_of_a_page_it_does_not_have",
                           "<</S/GoToE/T<</R/C/P 5/A 1>>>>", nullptr, nullptr},
        embedded_link_case{"to_a_name_not_attached", "<</S/GoToE/T<</R/C/N(gone.txt)>>>>", nullptr,
                           nullptr},
        embedded_link_case{"into_another_file", "<</S/GoToE/F(other.pdf)/T<</R/C/N(notes.txt)>>>>",
                           nullptr, nullptr},
        embedded_link_case{"up_to_its_parent", "<</S/GoToE/T<</R/P>>>>", nullptr, nullptr},
        embedded_link_case{"without_a_target", "<</S/GoToE>>", nullptr, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Each field of the output's form that holds a value, by its full name:
// its value and the pages its widgets are on.
void read_field(fz_context* ctx, pdf_obj* field, const std::string& above,
                const std::map<int, int>& numbers, std::map<std::string, std::string>& into) {
  // A field's full name joins the partial names from the top down with dots, so street below
  // address becomes "address.street".
  const std::string name = above.empty()
                               ? pdf_dict_get_text_string(ctx, field, PDF_NAME(T))
                               : above + "." + pdf_dict_get_text_string(ctx, field, PDF_NAME(T));
  pdf_obj* kids = pdf_dict_get(ctx, field, PDF_NAME(Kids));
  // Kids with a /T are fields of their own, and kids without one are merely the widgets of this
  // field. The first kid decides for all of them. A field without /Kids is its own single widget.
  const bool widgets =
      kids == nullptr || !pdf_dict_get(ctx, pdf_array_get(ctx, kids, 0), PDF_NAME(T));
  if (!widgets) {
    for (int k = 0; k < pdf_array_len(ctx, kids); ++k) {
      read_field(ctx, pdf_array_get(ctx, kids, k), name, numbers, into);
    }
    return;
  }
  // The value may stand on the field or on one above it, so it is looked up with inheritance.
  std::string text = pdf_to_text_string(ctx, pdf_dict_get_inheritable(ctx, field, PDF_NAME(V))) +
                     std::string(" on");
  for (int k = 0, count = kids ? pdf_array_len(ctx, kids) : 1; k < count; ++k) {
    pdf_obj* widget = kids ? pdf_array_get(ctx, kids, k) : field;
    // A widget whose /P is not among the output's pages adds "nowhere", which would show that it
    // still points to a page of the source.
    const int page = pdf_to_num(ctx, pdf_dict_get(ctx, widget, PDF_NAME(P)));
    text += numbers.count(page) ? " " + std::to_string(numbers.at(page)) : " nowhere";
  }
  into[name] = text;
}

std::map<std::string, std::string> widgets_of(pdf_document* doc) {
  std::map<std::string, std::string> found;
  fz_context* ctx = mupdf_context();
  pdf_obj* list = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/Fields");
  for (int i = 0; i < pdf_array_len(ctx, list); ++i) {
    read_field(ctx, pdf_array_get(ctx, list, i), "", page_numbers(doc), found);
  }
  return found;
}

// The three texts are spliced into the catalog and the two pages, and the annots texts must be
// whole arrays, "[]" for none. References in them count on the fixed objects being 1 to 4.
struct annotated_case {
  const char* name;
  // The source's objects after its catalog (1), page tree (2) and two
  // pages (3, 4) whose /Annots and catalog's /AcroForm these say.
  const char* form;
  const char* first_annots;
  const char* second_annots;
  std::vector<QByteArray> objects;  // numbered from 5
  std::vector<std::string> first;   // annotations_of each output page
  std::vector<std::string> second;
  std::map<std::string, std::string> fields;  // widgets_of
};

class annotated_entry_test : public ::testing::TestWithParam<annotated_case> {};

// Annotations and fields come with what they name (their popup, the one
// they answer, their field and its widgets on other pages), each on its
// page, and with nothing that leads back into the source's page tree or
// runs its scripts.
TEST_P(annotated_entry_test, keeps_what_the_output_can_hold) {
  const annotated_case& c = GetParam();
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("entries"));
  ASSERT_TRUE(QDir().mkpath(folder));
  std::vector<QByteArray> objects{
      obj(QByteArray("<</Type/Catalog/Pages 2 0 R") + c.form + ">>"),
      obj("<</Type/Pages/Kids[3 0 R 4 0 R]/Count 2/MediaBox[0 0 200 200]>>"),
      obj(QByteArray("<</Type/Page/Parent 2 0 R/Annots") + c.first_annots + ">>"),
      obj(QByteArray("<</Type/Page/Parent 2 0 R/Annots") + c.second_annots + ">>")};
  // The case's objects follow the four fixed ones, so the first of them gets number 5, as the
  // cases assume.
  objects.insert(objects.end(), c.objects.begin(), c.objects.end());
  write_bytes(folder_file(folder, "1.pdf"), pdf_of(objects));
  const QString output = dir.filePath(QStringLiteral("bound.pdf"));
  bind_folder(folder, output, [](const QString&) {});

  run_program(QStringLiteral("qpdf"), {"--check", output});
  const pdf_owner out = open_pdf_file(output);
  EXPECT_EQ(annotations_of(out.get(), 0), c.first);
  EXPECT_EQ(annotations_of(out.get(), 1), c.second);
  EXPECT_EQ(widgets_of(out.get()), c.fields);
  // No page but the two, no script.
  const QString all = QString::fromUtf8(run_program(
      QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"),
                               QStringLiteral("--json-stream-data=none"), output}));
  EXPECT_EQ(all.count(QStringLiteral("\"/Type\": \"/Page\"")), 2) << all.toStdString();
  EXPECT_FALSE(all.contains(QStringLiteral("\"/JS\""))) << all.toStdString();
  EXPECT_FALSE(all.contains(QStringLiteral("\"/AA\""))) << all.toStdString();
}

// The doubled backslashes leave one in the PDF, where it escapes the parentheses inside the
// string.
const char* const script = "<</S/JavaScript/JS(app.alert\\(1\\))>>";

// In the first case no /AcroForm lists the field, so it is found only through the widget's /Parent
// and must still reach the output's form. "Bob on 0 1" is one field with widgets on two pages. The
// popup that no page lists stays attached to its note but belongs to no page, hence "none of the
// page's"; its note also names the wrong page in /P, which has to be set right. The reply across
// pages keeps its /IRT, although the note is not on its page.
INSTANTIATE_TEST_SUITE_P(
    kinds, annotated_entry_test,
    ::testing::Values(
        annotated_case{
            "a_widget_whose_field_only_its_parent_names",
            "",
            "[5 0 R]",
            "[]",
            {obj("<</Type/Annot/Subtype/Widget/Rect[20 20 120 40]/P 3 0 R/Parent 6 0 R"
                 "/AA<</K " +
                 QByteArray(script) + ">>>>"),
             obj("<</FT/Tx/T(name)/V(Alice)/Kids[5 0 R]/AA<</F " + QByteArray(script) + ">>>>")},
            {"Widget"},
            {},
            {{"name", "Alice on 0"}}},
        annotated_case{
            "a_field_whose_widgets_are_on_two_pages",
            "/AcroForm<</Fields[7 0 R]>>",
            "[5 0 R]",
            "[6 0 R]",
            {obj("<</Type/Annot/Subtype/Widget/Rect[20 20 120 40]/P 3 0 R/Parent 7 0 R>>"),
             obj("<</Type/Annot/Subtype/Widget/Rect[20 60 120 80]/P 4 0 R/Parent 7 0 R>>"),
             obj("<</FT/Tx/T(name)/V(Bob)/Kids[5 0 R 6 0 R]>>")},
            {"Widget"},
            {"Widget"},
            {{"name", "Bob on 0 1"}}},
        annotated_case{
            "a_widget_of_a_field_in_a_field",
            "/AcroForm<</Fields[7 0 R]>>",
            "[5 0 R]",
            "[]",
            {obj("<</Type/Annot/Subtype/Widget/Rect[20 20 120 40]/P 3 0 R/Parent 6 0 R>>"),
             obj("<</T(street)/Kids[5 0 R]/Parent 7 0 R/V(Main)>>"),
             obj("<</FT/Tx/T(address)/Kids[6 0 R]>>")},
            {"Widget"},
            {},
            {{"address.street", "Main on 0"}}},
        annotated_case{
            "a_popup_with_its_parent",
            "",
            "[5 0 R 6 0 R]",
            "[]",
            {obj("<</Type/Annot/Subtype/Text/Rect[10 10 30 30]/Contents(Hi)/P 3 0 R"
                 "/Popup 6 0 R>>"),
             obj("<</Type/Annot/Subtype/Popup/Rect[40 40 140 90]/P 3 0 R/Parent 5 0 R>>")},
            {"Text with popup 1", "Popup of 0"},
            {},
            {}},
        annotated_case{"a_popup_no_page_lists",
                       "",
                       "[5 0 R]",
                       "[]",
                       {obj("<</Type/Annot/Subtype/Text/Rect[10 10 30 30]/Contents(Hi)/P 4 0 R"
                            "/Popup 6 0 R>>"),
                        obj("<</Type/Annot/Subtype/Popup/Rect[40 40 140 90]/P 4 0 R/Parent 5 0 R"
                            "/AA<</E " +
                            QByteArray(script) + ">>>>")},
                       {"Text with popup none of the page's"},
                       {},
                       {}},
        annotated_case{"an_annotation_without_its_page",
                       "",
                       "[]",
                       "[5 0 R]",
                       {obj("<</Type/Annot/Subtype/Square/Rect[10 10 90 90]/C[1 0 0]>>")},
                       {},
                       {"Square"},
                       {}},
        annotated_case{"replies_and_a_group",
                       "",
                       "[5 0 R 6 0 R 7 0 R]",
                       "[]",
                       {obj("<</Type/Annot/Subtype/Text/Rect[10 10 30 30]/Contents(Question)>>"),
                        obj("<</Type/Annot/Subtype/Text/Rect[10 40 30 60]/Contents(Answer)"
                            "/IRT 5 0 R/RT/R>>"),
                        obj("<</Type/Annot/Subtype/Square/Rect[50 50 90 90]/IRT 5 0 R/RT/Group>>")},
                       {"Text", "Text replying to 0", "Square replying to 0 as a group"},
                       {},
                       {}},
        annotated_case{
            "a_reply_to_a_note_on_the_other_page",
            "",
            "[5 0 R]",
            "[6 0 R]",
            {obj("<</Type/Annot/Subtype/Text/Rect[10 10 30 30]/Contents(Question)/P 3 0 R>>"),
             obj("<</Type/Annot/Subtype/Text/Rect[10 40 30 60]/Contents(Answer)/P 4 0 R"
                 "/IRT 5 0 R>>")},
            {"Text"},
            {"Text replying to none of the page's"},
            {}}),
    [](const auto& info) { return std::string(info.param.name); });

// An HTML entry has no PDF annotations to copy, so its links have to be made anew: the web address
// stays an address, and the link to an anchor becomes a destination in the output. The image is
// page 0, so the anchor on the HTML's only page is at page 1.
TEST(pdf_entry, links_of_other_document_kinds_become_link_annotations) {
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("entries"));
  ASSERT_TRUE(QDir().mkpath(folder));
  write_image(folder_file(folder, "1.png"), 40, 30, "PNG");
  write_bytes(folder_file(folder, "2.html"),
              "<html><body><p><a href=\"https://example.org/\">web</a></p>"
              "<p id=\"here\">here</p><p><a href=\"#here\">back</a></p></body></html>");
  const QString output = dir.filePath(QStringLiteral("bound.pdf"));
  bind_folder(folder, output, [](const QString&) {});
  run_program(QStringLiteral("qpdf"), {"--check", output});
  const pdf_owner out = open_pdf_file(output);
  EXPECT_EQ(annotations_of(out.get(), 0), std::vector<std::string>{});
  std::vector<std::string> links = annotations_of(out.get(), 1);
  // The order in which the links are written is not part of what is tested, so both sides are
  // compared sorted; a space sorts before a hyphen, which puts the web link first.
  std::sort(links.begin(), links.end());
  EXPECT_EQ(links, (std::vector<std::string>{"Link https://example.org/", "Link->1"}));
}

}  // namespace
}  // namespace quirefold::testing
