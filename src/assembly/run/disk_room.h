#pragma once

// Whether the disk that takes a run's output has room for it, found out
// before the first entry is converted: a disk too small is refused at
// once, naming the folder and the sizes, instead of filling up minutes
// into the run.

#include "assembly/pdf/page_layout.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace quirefold {

// What an output takes beyond its entries' data, at the least: the
// catalog, page tree and trailer (about 300 bytes) and the file's last
// block, partly filled (4 KiB on most file systems); then, for each entry,
// its page, image and cross-reference entries, which MuPDF 1.21 writes in
// about 490 bytes for a picture page, counted at half.
inline constexpr qint64 room_for_output = qint64{4} << 10;
inline constexpr qint64 room_for_entry = 256;

// The bytes of `entry` that go into the output as they are under
// `reduction`: a JPEG file's whole, which is carried byte for byte where
// PDF readers decode its coding and nothing follows its end marker (a
// motion photo's video, which the run cuts off); of a Multi-Picture
// file, its first picture's, the one bound. 0 for every other entry,
// whose share of the output cannot be told before it is made (a PNG's
// pixel data is carried, but not its whole file; a JPEG 2000 is decoded),
// and for every picture where `reduction` may make it smaller. Reads a few
// bytes of the file: its first ones, the headers of the marker segments
// before the frame header and the two before the end marker.
qint64 carried_bytes(const QString& entry, const picture_reduction& reduction);

// The least that the output of a run over `entries` (in the run's order,
// as list_entries gives them) takes on its disk: room_for_output, then
// room_for_entry and carried_bytes for each entry.
qint64 least_output_bytes(const QStringList& entries, const picture_reduction& reduction);

// Fails where the disk that holds `spool_file`, where the run writes its
// output, has less room free for this user than least_output_bytes; the
// message names the folder of `spool_file`, the room free and the room
// needed. Where the system cannot tell what is free, it lets the run go on.
void check_disk_room(const QStringList& entries, const QString& spool_file,
                     const picture_reduction& reduction);

// `bytes` as a person reads a size: whole KiB below 1 MiB, else MiB or
// GiB to a tenth ("640 KiB", "63.9 MiB", "1.2 GiB"), rounded down, or up
// with `up`, so that a room free never reads as large as a room needed
// that it falls short of.
QString size_in_words(qint64 bytes, bool up);

}  // namespace quirefold
