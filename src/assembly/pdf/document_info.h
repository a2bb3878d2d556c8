#pragma once

// What a PDF says of itself beside its pages: its title and the rest of
// its Info dictionary and XMP metadata, how readers open it (reading
// direction, one page or spreads), and the labels its pages go by.

#include "assembly/pdf/mupdf_layer.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace quirefold {

struct document_metadata {
  QString title;  // empty: none
  QString author;
  QString subject;
  QString keywords;
  QDateTime time;  // when it was made and last changed (set_document_dates)
};

// Gives `doc` an Info dictionary dated `time`, made and last changed then
// (/CreationDate, /ModDate, to the second, with its offset from UTC).
// Written first, so that a document written in parts has its dates from
// the first part on.
void set_document_dates(pdf_document* doc, const QDateTime& time);

// Adds `metadata`'s texts to `doc`'s Info dictionary (UTF-16 beyond
// ASCII, as PDF text strings are), and where it has more than a title, the
// XMP metadata of the same (dc:title, dc:creator, dc:description,
// pdf:Keywords) with its dates, which PDF/A asks to be Info's.
void set_document_metadata(pdf_document* doc, const document_metadata& metadata);

enum class reading_direction { left_to_right, right_to_left };

enum class opening_layout {
  as_reader_likes,  // none written
  single,           // one page at a time
  continuous,       // one column, scrolled
  two_page,         // spreads of pages 1-2, 3-4 ...
  two_page_cover,   // the first page alone, then spreads 2-3, 4-5 ...
};

// Writes the catalog's /ViewerPreferences /Direction and /PageLayout:
// nothing for the defaults (left to right, as the reader likes).
void set_opening(pdf_document* doc, reading_direction direction, opening_layout layout);

// Pages from `first_page` (from 0) on are labelled `prefix` followed by
// their number from `start`, up to the next range; the number written as
// `style` says: 'D' decimal, 'R' and 'r' Roman numerals, 'A' and 'a'
// letters, 0 none (the prefix alone).
struct page_label_range {
  int first_page = 0;
  QString prefix;
  int start = 1;
  char style = 'D';

  friend bool operator==(const page_label_range&, const page_label_range&) = default;
};

// Writes `ranges` (ascending by first page, the first from page 0) as the
// catalog's /PageLabels; nothing for none.
void set_page_labels(pdf_document* doc, const std::vector<page_label_range>& ranges);

}  // namespace quirefold
