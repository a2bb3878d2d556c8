#pragma once

// Picture pages turned upright and straightened, found on every core while
// the run goes on, as --rotate-pages and --deskew ask. The run hands each
// page over as it is made; its picture is decoded there and then, and
// once a worker has found how it lies the page is put right in the order
// the pages came: a quarter turn by the page's /Rotate, the picture's
// data kept as it is; a skew by the picture drawn again, straight, in
// linear light, stored as the decoded pictures are (a JPEG that looks the
// same where it was lossy, exact otherwise; two levels stay two levels).
// Each page is then handed on, as it now lies, to the text recognition.

#include "assembly/base/worker_pool.h"
#include "assembly/encoding/picture_storage.h"
#include "assembly/pdf/mupdf_layer.h"
#include "assembly/pdf/page_layout.h"
#include "assembly/recognition/upright_analysis.h"

#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace quirefold {

struct upright_options {
  bool rotate_pages = false;
  bool deskew = false;
  // The languages the bands are read with to find a page's turn.
  QString languages;
  picture_storage storage = picture_storage::compact;
  // Where it gives pages of one size, a page turned has its picture placed
  // on it again, upright, instead of the page turned.
  page_layout layout;
  // The pages read for their text too: the recognizers then hold most of
  // the engines' memory and take most of the time, and one reader of the
  // turn keeps up.
  bool text_recognised = false;

  // What the text layer's recognizers may take beside the readers of the
  // turn (recognition_memory.h).
  std::uint64_t recognizers_budget() const;

  bool enabled() const { return rotate_pages || deskew; }
};

class page_upright {
 public:
  // `done` is told each page, in the order the pages came, once it is put
  // right (at once for every page where nothing is asked).
  page_upright(worker_pool& pool, const upright_options& options, const QString& folder,
               std::function<void(pdf_document* doc, int page, const QString& entry)> done);
  page_upright(const page_upright&) = delete;
  page_upright& operator=(const page_upright&) = delete;
  // Stops the workers, leaving the pages not put right yet as they are.
  ~page_upright();

  // Pages `first` to `end` - 1 of `doc` are the pictures of `entry`.
  void add_pages(pdf_document* doc, int first, int end, const QString& entry);

  // Puts every page still to come right: before `doc` is written out.
  // Throws, naming its entry, for a page that could not be.
  void finish(pdf_document* doc);

 private:
  struct job;
  // The picture of `page`'s page decoded into it, where it has one that
  // can be put right; else it is handed on as it is.
  void take_picture(pdf_document* doc, job& page);
  void read(job& page);
  void write_done(pdf_document* doc, size_t keep);

  const upright_options options_;
  const QString folder_;
  const std::function<void(pdf_document*, int, const QString&)> done_;
  size_t most_in_flight_ = 0;  // known at the first page
  std::uint64_t bytes_in_flight_ = 0;
  std::deque<std::shared_ptr<job>> jobs_;
  // The object numbers of the pictures drawn again, which a page that
  // shows the same picture leaves as they are now.
  std::set<int> redrawn_;
  std::mutex idle_mutex_;
  std::vector<std::unique_ptr<upright_finder>> idle_;
  task_queue queue_;
};

}  // namespace quirefold
