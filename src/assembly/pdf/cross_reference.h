#pragma once

// The output's cross-reference, kept by the run itself. MuPDF 1.21 cannot
// make a file past 2 GiB that it can read again: it prints every integer
// object through an int (so an update's /Prev past 2^31 is wrong), reads
// integer tokens as an int, and writes cross-reference streams with 4-byte
// offsets. So each part MuPDF writes is followed not by its own section but
// by one whole cross-reference of every object, with no /Prev at all: a
// table while the offsets fit its ten digits, a stream past them.

#include <QByteArray>
#include <QFileDevice>

#include <cstdint>
#include <vector>

namespace quirefold {

struct xref_entry {
  std::int64_t offset = 0;
  int generation = 0;
  bool in_use = false;
};

// Every object of the file by number; object 0 is the head of the free list.
using cross_reference = std::vector<xref_entry>;

// The largest offset a table's ten digits hold.
inline constexpr std::int64_t max_table_offset = 9'999'999'999;

// Where the last cross-reference of `file` starts, from its startxref;
// -1 where its end has none.
std::int64_t last_cross_reference(QFileDevice& file);

// Reads the table at `at` in `file`, as MuPDF writes it (its offsets in
// full, past ten digits too), into `objects`: each entry it lists replaces
// the one before. Throws a failure where it is not such a table.
void read_table(QFileDevice& file, std::int64_t at, cross_reference& objects);

// Frees every object that starts at `from` or later, where the file is
// about to be cut.
void forget_from(cross_reference& objects, std::int64_t from);

// How a cross-reference is written.
enum class xref_form { fitting, stream };

// Writes, at the end of `file`, a cross-reference of every object of
// `objects`, a trailer of `trailer_entries` (the catalogue and the like, as
// PDF dictionary entries) and its startxref. A stream gets the next object
// number, entered in `objects`. `fitting` gives a table where every offset
// fits ten digits and a stream otherwise.
void write_cross_reference(QFileDevice& file, cross_reference& objects,
                           const QByteArray& trailer_entries, xref_form form = xref_form::fitting);

}  // namespace quirefold
