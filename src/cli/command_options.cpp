/*
 * Turns the program's arguments into command_options and writes the help, both by walking the
 * static table of rows. read_options gives a bare --ocr or --bilevel its implicit value, lets Qt's
 * parser split the arguments, then calls the rows' readers: the flags first and, unless help or
 * the version is asked for, the options with values, from the top of the table down. A reader
 * returns an empty string or the reason its value is wrong, and the first reason ends the reading.
 * help_text lays out the same rows by terminal columns, so their order decides both what is
 * checked first and what is listed first.
 */
#include "cli/command_options.h"

#include "assembly/encoding/bilevel_threshold.h"
#include "assembly/pdf/pdf_save.h"
#include "assembly/recognition/text_recognition.h"
#include "assembly/run/pdf_assembly.h"
#include "cli/layout_options.h"
#include "cli/ocr_options.h"
#include "cli/reduction_options.h"
#include "cli/terminal_line.h"
#include "platform/language_data.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace quirefold {

namespace {

// The name a user types, whatever path the tool was started by.
constexpr char program[] = "quirefold";

// Each reader of a value that goes into the layout, as the table takes it.
template <QString (*read)(const QString&, const QString&, page_layout&)>
QString into_layout(const QString& typed, const QString& value, command_options& options) {
  // The reader is a template argument, not a captured value, because a row holds a plain function
  // pointer. The reader sees only the layout, which by then holds what the rows above have put
  // there.
  return read(typed, value, options.layout);
}

// An option without a value that sets `flag`.
template <bool command_options::*flag>
QString set(const QString&, const QString&, command_options& options) {
  // A flag is only ever turned on, and its reader cannot fail. read_options relies on this: it
  // ignores what the readers of flags return.
  options.*flag = true;
  return {};
}

// An option whose value is kept as it is given.
template <auto field>
QString keep(const QString&, const QString& text, command_options& options) {
  // Works for a QString field and for an optional one. An optional field holds a value even after
  // an empty text, so --title "" (no title) stays distinct from no --title at all.
  options.*field = text;
  return {};
}

// A value that is one of `words`, into `value`; why not otherwise.
template <typename Value, size_t count>
QString read_word(const QString& typed, const QString& text,
                  const std::pair<const char*, Value> (&words)[count], Value& value) {
  // Collects the words passed over. The list is complete only when none matched, which is the one
  // case that uses it.
  QStringList known;
  for (const auto& [word, meaning] : words) {
    // Letter case does not matter: RTL is taken as rtl. The whole word must match, so an
    // abbreviation is refused.
    if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
      value = meaning;
      return {};
    }
    known << QLatin1String(word);
  }
  // For --order size this reads: --order: "size" is none of number, name, taken, modified. The
  // three texts go in by one call of arg, so a %2 or %3 inside what the user typed is left as it
  // is.
  return QCoreApplication::translate("cli", "%1: \"%2\" is none of %3")
      .arg(typed, text, known.join(QStringLiteral(", ")));
}

// The error message lists these words in this order. The row's value name in the help spells them
// out again, so a new word has to be added in both places.
constexpr std::pair<const char*, entry_order> order_words[] = {
    {"number", entry_order::number},
    {"name", entry_order::name},
    {"taken", entry_order::taken},
    {"modified", entry_order::modified},
};
constexpr std::pair<const char*, reading_direction> direction_words[] = {
    {"ltr", reading_direction::left_to_right},
    {"rtl", reading_direction::right_to_left},
};
// opening_layout::as_reader_likes has no word here: it is the default in command_options, and
// leaving the option out is the way to get it.
constexpr std::pair<const char*, opening_layout> opening_words[] = {
    {"single", opening_layout::single},
    {"continuous", opening_layout::continuous},
    {"two-page", opening_layout::two_page},
    {"two-page-cover", opening_layout::two_page_cover},
};

// The value names and help texts are functions rather than strings because the table is built
// before main starts, when no translation is loaded yet; each text is translated when it is asked
// for. The order of the rows is part of their meaning: values are read from the top down, and a
// reader may depend on what a row above it has stored.
const option_row rows[] = {
    {{QStringLiteral("o"), QStringLiteral("output")},
     [] { return QCoreApplication::translate("cli", "FILE"); },
     [] {
       return QCoreApplication::translate(
                  "cli",
                  "Write the PDF to FILE (default: %1 in the working directory; %2: standard "
                  "output). A FILE that is neither a regular file nor a symbolic link to one is "
                  "refused.")
           .arg(QString::fromLatin1(output_file_name), QString::fromLatin1(standard_output_target));
     },
     keep<&command_options::output>},
    {{QStringLiteral("bookmarks")},
     nullptr,
     [] {
       return QCoreApplication::translate(
           "cli",
           "Give every entry a bookmark named after its file (without it, only documents that "
           "have bookmarks of their own get one).");
     },
     set<&command_options::every_entry_bookmarked>},
    {{QStringLiteral("chapters")},
     nullptr,
     [] {
       return QCoreApplication::translate(
           "cli",
           "Bind each sub-folder of FOLDER as a chapter: its entries, in the order of the "
           "others, in its place (by number: a sub-folder named by one); a sub-folder of a "
           "chapter is a chapter inside it (without this option a sub-folder fails the run). "
           "With --bookmarks, each chapter gets a bookmark named after it that holds those of "
           "its entries.");
     },
     set<&command_options::chapters>},
    {{QStringLiteral("order")},
     [] { return QStringLiteral("number|name|taken|modified"); },
     [] {
       return QCoreApplication::translate(
           "cli",
           "The order of the entries: number (the default), by the whole number each name is, "
           "any other name failing the run; name, as a file manager sorts names (IMG_2 before "
           "IMG_10, 第二话 before 第十话); taken, by the time each photo was taken (a PDF's "
           "creation time), those without one after them by name; modified, by the time each "
           "file was last changed, then by name. Except by number, hidden files (.DS_Store, "
           "Thumbs.db, desktop.ini ...) are left out, and so are videos, audio and edit "
           "sidecars, each named as it is skipped.");
     },
     [](const QString& typed, const QString& value, command_options& options) {
       return read_word(typed, value, order_words, options.order);
     }},
    {{QStringLiteral("reverse")},
     nullptr,
     [] {
       return QCoreApplication::translate(
           "cli", "Bind the entries, and the chapters, in the opposite order.");
     },
     set<&command_options::reverse>},
    {{QStringLiteral("files-from")},
     [] { return QCoreApplication::translate("cli", "LIST"); },
     [] {
       // This row has to stay above --null, the other one marked instead_of_folder: help_text
       // takes the brackets off the first such row, as the one its usage form is made of.
       return QCoreApplication::translate(
           "cli",
           "Bind exactly the files that LIST names, in its order, instead of those of a FOLDER: "
           "one path a line, from the working directory (-: the list comes on standard input). "
           "A file listed twice is bound twice.");
     },
     keep<&command_options::files_from>,
     nullptr,
     false,
     true},
    {{QStringLiteral("null")},
     nullptr,
     [] {
       return QCoreApplication::translate(
           "cli",
           "The paths of --files-from each end in a NUL character, not a line end, as find "
           "-print0 writes them.");
     },
     set<&command_options::null_separated>,
     nullptr,
     false,
     true},
    {{QStringLiteral("lossless")},
     nullptr,
     [] {
       return QCoreApplication::translate(
           "cli",
           "Store the decoded pixels of lossily coded WebP, HEIC, AVIF and JPEG XL pictures "
           "exactly (without it, as a JPEG that looks the same, of at least 40 dB PSNR, and is "
           "no larger than one of quality 95).");
     },
     set<&command_options::lossless>},
    // Taken before the command line runs (main.cpp); listed so that the
    // help tells of it.
    {{QStringLiteral("window")},
     nullptr,
     [] {
       // With no reader, this row is passed over by both loops of read_options and left out of the
       // first usage form, yet it still appears in the list of options because it is not hidden.
       return QCoreApplication::translate(
           "cli",
           "Open the window instead, with FOLDER chosen (or the folder of the pictures given) "
           "and the working directory set to its parent, so that its PDF goes beside it; as "
           "Explorer's verb on a folder starts it, and as a folder dropped onto the program "
           "does.");
     },
     nullptr},
    {{QStringLiteral("page-size")},
     [] { return QCoreApplication::translate("cli", "SIZE"); },
     [] {
       return QCoreApplication::translate(
           "cli",
           "Put every picture on a page of SIZE: A0 to A6, B5, Letter or Legal (in any letter "
           "case), or WIDTHxHEIGHT in mm, cm, in or pt (210x297mm, 8.5x11in, 400x300pt). Without "
           "it, each page is its picture's size. Documents (PDF, XPS, EPUB, SVG ...) keep their "
           "own pages under every layout option.");
     },
     into_layout<read_page_size>},
    {{QStringLiteral("orientation")},
     [] { return QStringLiteral("portrait|landscape|auto"); },
     [] {
       return QCoreApplication::translate(
           "cli",
           "The page of --page-size as SIZE gives it (portrait, the default), turned to "
           "landscape (landscape), or turned for each picture to match it (auto: landscape for "
           "a picture wider than tall). No effect without --page-size.");
     },
     into_layout<read_orientation>},
    {{QStringLiteral("fit")},
     [] { return QStringLiteral("into|fill|exact|shrink|enlarge"); },
     [] {
       return QCoreApplication::translate(
           "cli",
           "How a picture fills its page less the margins, centred: into (the default) keeps "
           "its shape and fits it inside; fill keeps its shape and covers it, cut off at the "
           "margins; exact stretches it to it; shrink fits only pictures larger than it, "
           "enlarge only pictures smaller than it, the others staying at their own size (from "
           "their resolution or --dpi). No effect without --page-size.");
     },
     into_layout<read_fit>},
    // After --page-size: the margins must leave room on its page.
    {{QStringLiteral("margin")},
     [] { return QCoreApplication::translate("cli", "LENGTH"); },
     [] {
       return QCoreApplication::translate(
           "cli",
           "Keep at least LENGTH (in mm, cm, in or pt: 10mm, 0.5in) between every picture and "
           "each edge of its page (default 0). Without --page-size the page grows by LENGTH on "
           "every side.");
     },
     into_layout<read_margin>},
    {{QStringLiteral("dpi")},
     [] { return QStringLiteral("N"); },
     [] {
       return QCoreApplication::translate(
           "cli",
           "Take every picture at N dots per inch, whatever its file says: without --page-size "
           "its page is its pixels over N inches; with it, N gives the size that shrink and "
           "enlarge keep.");
     },
     [](const QString& typed, const QString& value, command_options& options) {
       // --dpi and --max-dpi share read_dpi and differ only in the field it fills: this one sets
       // the resolution of the layout itself, the other the limit in its reduction.
       return read_dpi(typed, value, options.layout.dpi);
     }},
    {{QStringLiteral("max-dpi")},
     [] { return QStringLiteral("N"); },
     [] {
       return QCoreApplication::translate(
           "cli",
           "Downsample every picture drawn finer than N dots per inch, at the size its page "
           "draws it, to at most N (and more than N/2) dots per inch, averaging in linear "
           "light; none is enlarged, and one at or below N stays as it is. Without "
           "--jpeg-quality a downsampled picture is stored without loss, or as a JPEG that "
           "looks the same where its source was lossy (JPEG, lossy WebP, HEIC ...).");
     },
     [](const QString& typed, const QString& value, command_options& options) {
       return read_dpi(typed, value, options.layout.reduction.max_dpi);
     }},
    {{QStringLiteral("jpeg-quality")},
     [] { return QStringLiteral("Q"); },
     [] {
       return QCoreApplication::translate(
           "cli",
           "Store every picture as a JPEG of quality Q (1 to 100) where that is smaller than "
           "how it is stored without this option (a JPEG file is re-encoded only then), and "
           "every picture that --max-dpi downsamples as one; alpha stays a soft mask without "
           "loss.");
     },
     [](const QString& typed, const QString& value, command_options& options) {
       return read_jpeg_quality(typed, value, options.layout.reduction);
     }},
    {{QStringLiteral("bilevel")},
     [] { return QStringLiteral("K"); },
     [] {
       // The limits and the default come from the constants of the threshold code, so the help
       // follows them. The default shown is default_sauvola_k, while a bare --bilevel is read from
       // default_sauvola_k_text; the two have to name the same number.
       return QCoreApplication::translate(
                  "cli",
                  "Make every grey and colour picture black and white at its own resolution, by "
                  "an adaptive threshold that follows uneven light (Sauvola's, K from %1 to %2, "
                  "default %3: the larger, the more of a faint stroke turns white), and store it "
                  "as black-and-white pictures are, without loss in the smallest of JBIG2, CCITT "
                  "G4 and Flate. With --ocr the text is read before. Documents keep their pages.")
           .arg(least_sauvola_k)
           .arg(most_sauvola_k)
           .arg(default_sauvola_k);
     },
     [](const QString& typed, const QString& value, command_options& options) {
       return read_bilevel(typed, value, options.bilevel);
     },
     default_sauvola_k_text},
    // Before anything is read: a language that is not there is a usage
    // error.
    {{QStringLiteral("ocr")},
     [] { return QCoreApplication::translate("cli", "LANGS"); },
     [] {
       return QCoreApplication::translate(
                  "cli",
                  "Recognise the text of every picture page and lay it over the page, invisible, "
                  "so that the PDF can be searched and its text copied; the page looks as it "
                  "did. LANGS are Tesseract's languages joined by + (default, with --ocr alone: "
                  "%1; chi_sim_vert for vertical Chinese). Documents keep their own text.")
           .arg(QLatin1String(default_recognition_languages));
     },
     [](const QString& typed, const QString& value, command_options& options) {
       // Stored before read_ocr has judged it. That does no harm: when a reader returns an error,
       // read_options drops the whole command_options and returns none.
       options.recognition_languages = value;
       // The folder is looked up only when --ocr is given with no request for help or the version,
       // since no other row's reader asks for it.
       return read_ocr(typed, value, language_data_folder());
     },
     default_recognition_languages},
    {{QStringLiteral("rotate-pages")},
     nullptr,
     [] {
       return QCoreApplication::translate(
                  "cli",
                  "Turn every picture page by quarters so that its text stands upright: by "
                  "Tesseract's script detector where it is sure of Latin text, else by reading a "
                  "band of the page's lines at each turn with the languages of --ocr (default "
                  "%1), so that Chinese and Japanese pages come out right too. The page is "
                  "turned as it is shown, its picture kept as it is; a page without text, or "
                  "where no turn reads clearly better, stays as it is.")
           .arg(QLatin1String(default_recognition_languages));
     },
     set<&command_options::rotate_pages>},
    {{QStringLiteral("deskew")},
     nullptr,
     [] {
       return QCoreApplication::translate(
           "cli",
           "Straighten every picture page whose text lines are askew by more than 0.1 degrees "
           "(up to 15 degrees either way): its picture is drawn again, turned, in linear light "
           "as --max-dpi averages, at the same size, and stored as a JPEG that looks the same "
           "where it was lossy, exactly otherwise; two-level scans stay two-level.");
     },
     set<&command_options::deskew>},
    {{QStringLiteral("title")},
     [] { return QCoreApplication::translate("cli", "TEXT"); },
     [] {
       return QCoreApplication::translate(
           "cli",
           "Give the PDF the title TEXT, which readers show in their title bar (default: the "
           "name of FOLDER; \"\": no title).");
     },
     keep<&command_options::title>},
    {{QStringLiteral("author")},
     [] { return QCoreApplication::translate("cli", "TEXT"); },
     [] {
       return QCoreApplication::translate(
           "cli", "Name TEXT as the PDF's author, in its Info dictionary and XMP metadata.");
     },
     keep<&command_options::author>},
    {{QStringLiteral("subject")},
     [] { return QCoreApplication::translate("cli", "TEXT"); },
     [] {
       return QCoreApplication::translate("cli", "Give the PDF the subject (description) TEXT.");
     },
     keep<&command_options::subject>},
    {{QStringLiteral("keywords")},
     [] { return QCoreApplication::translate("cli", "TEXT"); },
     [] {
       return QCoreApplication::translate("cli",
                                          "Give the PDF the keywords TEXT (\"manga, volume 1\").");
     },
     keep<&command_options::keywords>},
    {{QStringLiteral("direction")},
     [] { return QStringLiteral("ltr|rtl"); },
     [] {
       return QCoreApplication::translate(
           "cli",
           "The reading direction readers open the PDF in: ltr (the default), or rtl, right to "
           "left, as manga and books in Arabic or Hebrew read, which readers that honour it "
           "show in spreads from the right and page through backwards.");
     },
     [](const QString& typed, const QString& value, command_options& options) {
       return read_word(typed, value, direction_words, options.direction);
     }},
    {{QStringLiteral("page-layout")},
     [] { return QStringLiteral("single|continuous|two-page|two-page-cover"); },
     [] {
       return QCoreApplication::translate(
           "cli",
           "How readers first show the pages: single, one page at a time; continuous, one "
           "column scrolled; two-page, spreads of pages 1-2, 3-4 ...; two-page-cover, the first "
           "page alone, then spreads 2-3, 4-5 ... as a printed book (without it, as the reader "
           "likes).");
     },
     [](const QString& typed, const QString& value, command_options& options) {
       return read_word(typed, value, opening_words, options.opening);
     }},
    {{QStringLiteral("page-labels")},
     nullptr,
     [] {
       return QCoreApplication::translate(
           "cli",
           "With --chapters, label each chapter's pages by the chapter's name and the page in "
           "it (1-1, 1-2, 2-1 ...), which readers show in their page box; the pages outside "
           "every chapter keep their numbers.");
     },
     set<&command_options::page_labels>},
    {{QStringLiteral("h"), QStringLiteral("help")},
     nullptr,
     [] { return QCoreApplication::translate("cli", "Displays this help."); },
     set<&command_options::help>},
    // Qt's own --help-all would list Qt's options, which the command line
    // does not take; it still works, unlisted.
    {{QStringLiteral("help-all")},
     nullptr,
     [] { return QString(); },
     set<&command_options::help>,
     nullptr,
     true},
    {{QStringLiteral("v"), QStringLiteral("version")},
     nullptr,
     [] { return QCoreApplication::translate("cli", "Displays version information."); },
     set<&command_options::version>},
};

// Qt's parser takes the next argument as the value of an option that
// takes one, which for --ocr would be FOLDER: a bare one is given its
// value here.
QStringList with_implicit_values(QStringList arguments) {
  // Starts at 1, since the first argument is the program's path.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    if (arguments[i] == QLatin1String("--")) {
      // After -- everything is positional, so a folder that is really named --ocr must not be
      // given a value.
      break;
    }
    for (const option_row& row : rows) {
      // The whole argument must equal the typed name: --ocr=eng already has its value and is left
      // alone. Only a row's first name is compared, which suffices for --ocr and --bilevel, as
      // each has just one.
      if (row.implicit_value != nullptr && arguments[i] == typed_name(row)) {
        // Joins the value with an equals sign, so that in "--ocr scans" the parser finds a
        // complete option and leaves scans as the FOLDER. The consequence is that a user's own
        // value has to be joined the same way, as --ocr=eng.
        arguments[i] += QLatin1Char('=') + QLatin1String(row.implicit_value);
      }
    }
  }
  return arguments;
}

// The option with its value as the synopsis writes it ("--dpi N") or,
// with `help`, as the list of options does ("-o, --output <FILE>").
QString written(const option_row& row, bool help) {
  QString text = typed_name(row);
  if (help && row.names.size() > 1) {
    // Relies on the order of the names, the one-letter name first and the long one last. The
    // synopsis leaves the long name out to stay short.
    text += QStringLiteral(", --") + row.names.back();
  }
  if (row.value_name == nullptr) {
    return text;
  }
  // Such a value is shown as --ocr[=LANGS] in both forms, because after a space it would be taken
  // for the FOLDER.
  if (row.implicit_value != nullptr) {
    return text + QStringLiteral("[=") + row.value_name() + u']';
  }
  return text + (help ? QStringLiteral(" <") + row.value_name() + u'>'
                      : QStringLiteral(" ") + row.value_name());
}

// The widest a line may be, in terminal columns: wrapped lets a line fill all 79 and breaks only
// before text that would go past them.
constexpr int help_columns = 79;

// `text` cut where a line of help may break: after a space, or beside a
// Chinese character where Unicode's rules allow it, never inside an
// option (--max-dpi) or a list of values (into|fill).
QStringList breakable_pieces(const QString& text) {
  QStringList pieces;
  // Unicode's line breaking also allows a break after a hyphen or a bar, which would split
  // --max-dpi. So its boundaries are only candidates, and the loop keeps those beside a space or a
  // wide character.
  QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
  qsizetype start = 0;
  // toNextBoundary returns -1 when no boundary is left, which ends the loop.
  for (qsizetype end = breaks.toNextBoundary(); end > 0 && end <= text.size();
       end = breaks.toNextBoundary()) {
    // A character two columns wide on either side of the boundary is enough, as Chinese text has
    // no spaces to break at.
    const bool wide_beside =
        terminal_columns(QStringView(text).mid(end - 1, 1)) == 2 ||
        (end < text.size() && terminal_columns(QStringView(text).mid(end, 1)) == 2);
    // A boundary that is refused leaves start where it was, so the piece grows until the next
    // accepted one: "--max-dpi averages" gives "--max-dpi " and "averages". The end of the text is
    // accepted whatever stands there, or the last piece would be lost. Joined again, the pieces
    // are exactly the text.
    if (end == text.size() || text[end - 1].isSpace() || wide_beside) {
      pieces << text.mid(start, end - start);
      start = end;
    }
  }
  return pieces;
}

// `first` followed by `pieces`, in lines of at most help_columns terminal
// columns, broken only between two pieces; the lines after the first
// start `indent` columns in.
QString wrapped(const QString& first, const QStringList& pieces, int indent) {
  QString out = first;
  int used = terminal_columns(first);
  // The width of what precedes the first piece. A line that holds nothing beyond it is not broken,
  // so a first piece too long for the line stays there instead of leaving an empty line above it.
  const int start_of_line = used;
  for (const QString& piece : pieces) {
    // The spaces a line ends in take no room.
    const int needed = terminal_columns(QStringView(piece).trimmed());
    // With 75 columns used, "word " needs 4 and just fits in 79. Its space then brings used to 80,
    // so the next piece that is not blank goes to a new line.
    if (used > start_of_line && used + needed > help_columns) {
      // Drops the space that the last piece of the line brought along, so that no line of the help
      // ends in blanks.
      while (out.endsWith(u' ')) {
        out.chop(1);
      }
      out += u'\n' + QString(indent, u' ');
      used = indent;
    }
    out += piece;
    used += terminal_columns(piece);
  }
  while (out.endsWith(u' ')) {
    out.chop(1);
  }
  return out + u'\n';
}

// `text` padded with spaces to `columns` terminal columns.
QString padded(const QString& text, int columns) {
  // A text already wider than that comes back whole, never cut. Counting terminal columns instead
  // of characters keeps the help column straight in a translation with Chinese names.
  return text + QString(std::max(0, columns - terminal_columns(text)), u' ');
}

}  // namespace

// A view of the static table, not a copy: it stays valid until the program ends, and the rows
// cannot be changed through it.
std::span<const option_row> option_rows() { return rows; }

QString typed_name(const option_row& row) {
  // The first name stands for the option in every message, so a wrong --output is reported as -o.
  // Each row therefore needs at least one name.
  const QString& name = row.names.front();
  return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

std::optional<command_options> read_options(const QStringList& arguments, QString& error) {
  QCommandLineParser parser;
  for (const option_row& row : rows) {
    // Qt treats an option whose value name is empty as one without a value, so a row that takes a
    // value must never return an empty value name.
    QCommandLineOption option(row.names, row.help(),
                              row.value_name != nullptr ? row.value_name() : QString());
    parser.addOption(option);
  }
  // parse, unlike Qt's process, neither prints nor exits when the arguments are wrong; it returns
  // false, and the caller decides how to report the error. An unknown option fails here, even
  // beside --help.
  if (!parser.parse(with_implicit_values(arguments))) {
    error = parser.errorText();
    return std::nullopt;
  }
  command_options options;
  // All of them are passed on, none or several included; their number is not judged here.
  options.folders = parser.positionalArguments();
  // Help and the version whatever else is given.
  for (const option_row& row : rows) {
    // Reads the flags in a pass of their own, before any value. A flag given twice is simply set,
    // whereas an option with a value is refused the second time.
    if (row.value_name == nullptr && row.read != nullptr && parser.isSet(row.names.front())) {
      row.read(typed_name(row), QString(), options);
    }
  }
  // Returning before the values are read means that --help --order size shows the help instead of
  // complaining about size.
  if (options.help || options.version) {
    return options;
  }
  for (const option_row& row : rows) {
    // Qt gathers the values under all names of an option, so -o a.pdf --output b.pdf counts as two
    // and is refused below.
    const QStringList values = parser.values(row.names.front());
    if (row.value_name == nullptr || row.read == nullptr || values.isEmpty()) {
      continue;
    }
    if (values.size() > 1) {
      error = QCoreApplication::translate("cli", "%1 given more than once").arg(typed_name(row));
      return std::nullopt;
    }
    // The readers run in the order of the table, not in the order typed: in --margin 10mm
    // --page-size A5 the page size is read first, so the margin can be checked against it. Of
    // several wrong values, the one highest in the table is reported.
    error = row.read(typed_name(row), values.front(), options);
    if (!error.isEmpty()) {
      return std::nullopt;
    }
  }
  return options;
}

QString usage_line() {
  return QCoreApplication::translate("cli", "Usage: %1 [OPTION]... [FOLDER]")
      .arg(QLatin1String(program));
}

QString help_text() {
  // Translated once, so that the usage forms and the list of arguments call the folder by the same
  // word.
  const QString folder = QCoreApplication::translate("cli", "FOLDER");
  // Every option of a run, then the forms that make none.
  QStringList offered;
  QStringList listed;  // the form without a FOLDER
  for (const option_row& row : rows) {
    // -h and -v make no run: the last form shows them.
    const bool makes_none = row.value_name == nullptr && row.names.front().size() == 1;
    // Keeps out --help-all as hidden, --window as a row without a reader, and -h and -v as
    // one-letter flags. -o has one letter too, but it takes a value and so stays.
    if (row.hidden || row.read == nullptr || makes_none) {
      continue;
    }
    (row.instead_of_folder ? listed : offered) << u'[' + written(row, false) + u']';
  }
  // Without brackets, since this form of the command needs a FOLDER.
  offered << folder;
  // The list is no option there: the form is made of it.
  listed.front() = listed.front().mid(1, listed.front().size() - 2);
  // Gives each piece but the last the space that separates it from the next. Where a line breaks,
  // wrapped removes that space. An option and its value are one piece and so stay on one line.
  for (qsizetype i = 0; i + 1 < offered.size(); ++i) {
    offered[i] += u' ';
  }
  const QString usage = QCoreApplication::translate("cli", "Usage: %1").arg(program) + u' ';
  // "Usage: quirefold " is 17 columns wide, so the further lines of the first form start 17
  // columns in, below its first option.
  const int indent = terminal_columns(usage);
  QString text = wrapped(usage, offered, indent);
  // The blanks that put the program's name below the one in the first line: 17 less 9 for
  // quirefold less 1 for the space gives 7, the width of "Usage: ". It is computed because a
  // translated prefix may have another width.
  const QString again =
      padded(QString(), indent - terminal_columns(QString::fromLatin1(program)) - 1);
  text += again + QLatin1String(program) + u' ' +
          QCoreApplication::translate("cli", "[OPTION]...") + u' ' + listed.join(u' ') + u'\n';
  const QString picture = QCoreApplication::translate("cli", "PICTURE");
  text += again + QLatin1String(program) + QLatin1String(" --window [") + folder +
          QLatin1String(" | ") + picture + QLatin1String("...]\n");
  text += again + QLatin1String(program) + QLatin1String(" --help | --version\n");
  text += u'\n' +
          QCoreApplication::translate(
              "cli",
              "Binds the numbered images of FOLDER (1.jpg, 2.png, 10.jpg ...), in the order of "
              "their numbers, into one PDF.\nWithout arguments it opens the window.\nExit status: "
              "0 done, 1 the run failed (the earlier output stays as it was), 2 a usage error; "
              "stopped with Ctrl-C, it ends as Ctrl-C ends a program (130).") +
          u'\n';

  // The help of each option in a column of its own, or below its names
  // where they are very long.
  constexpr int most_names_columns = 24;
  int names_columns = 0;
  for (const option_row& row : rows) {
    const int columns = terminal_columns(written(row, true));
    // Names too wide for the limit do not count, or one long list of values would push the whole
    // help column to the right. In English the widest that counts is "--direction <ltr|rtl>" with
    // 21 columns.
    if (!row.hidden && columns <= most_names_columns) {
      names_columns = std::max(names_columns, columns);
    }
  }
  // Two blanks before the names and two after the widest of them: 2 + 21 + 2 = 25 in English,
  // which leaves 54 of the 79 columns for the help.
  const int help_indent = 2 + names_columns + 2;
  text += u'\n' + QCoreApplication::translate("cli", "Options:") + u'\n';
  for (const option_row& row : rows) {
    if (row.hidden) {
      continue;
    }
    QString first = QStringLiteral("  ") + written(row, true) + QStringLiteral("  ");
    // "--orientation <portrait|landscape|auto>" takes 39 columns, 43 with its blanks, which is
    // more than 25: it gets a line to itself. Clearing first then makes padded return 25 blanks,
    // so the help starts on the next line in the usual column.
    if (terminal_columns(first) > help_indent) {
      // trimmed is there for the two blanks at the end but takes those in front as well, so they
      // are put back.
      text += first.trimmed().prepend(QStringLiteral("  ")) + u'\n';
      first.clear();
    }
    text += wrapped(padded(first, help_indent), breakable_pieces(row.help()), help_indent);
  }
  text += u'\n' + QCoreApplication::translate("cli", "Arguments:") + u'\n';
  // Uses the indent of the options, so that both lists share one help column.
  text += wrapped(
      padded(QStringLiteral("  ") + folder, help_indent),
      breakable_pieces(QCoreApplication::translate("cli", "The folder of numbered images.")),
      help_indent);
  return text;
}

}  // namespace quirefold
