#pragma once

// What a folder holds beside its pictures and documents, which ordering by
// name, time taken or time modified leaves out: what file managers hide,
// and files whose content is a video, audio or a sidecar of edits. Never
// used by the page-number order, which binds every entry or refuses.

#include <QString>

#include <optional>
#include <span>

namespace quirefold {

// Which system leaves a hidden entry behind, as far as its name tells.
enum class hidden_kind {
  macos,    // .DS_Store, ._name (AppleDouble), __MACOSX
  windows,  // Thumbs.db, ehthumbs.db, desktop.ini
  other,    // any other name that starts with a dot
};

// Whether file managers hide the entry named `name` (no path), and whose
// it is; std::nullopt for an entry they show.
std::optional<hidden_kind> hidden_entry(const QString& name);

// What an entry is when its content is neither a picture nor a document.
enum class junk_kind { video, audio, sidecar };

// How much of a file junk_content reads.
inline constexpr std::size_t junk_head_size = 4096;

// What the first bytes of a file (up to junk_head_size) show it is, by
// the signatures of video and audio containers and of sidecar files (an
// iPhone's AAE edits, XMP); std::nullopt for anything else, damaged or
// unknown files included, which the run reads and reports itself. A
// picture (a HEIF in its ISO media box) is never taken for a video.
std::optional<junk_kind> junk_content(std::span<const unsigned char> head);

// The report of an entry left out for being `kind`, naming it: "Skipped
// %1: a video, not a picture or a document", translated.
QString skipped_text(const QString& entry, junk_kind kind);

}  // namespace quirefold
