#include "assembly/pdf/document_info.h"

#include "assembly/pdf/pdf_objects.h"

#include <cstdlib>
#include <initializer_list>
#include <string>

namespace quirefold {

namespace {

// `text` as XML character data.
std::string xml_text(const QString& text) { return text.toHtmlEscaped().toStdString(); }

// `time` as PDF dates are written: D:YYYYMMDDHHmmSS, then Z or the
// offset from UTC as +HH'mm'.
QString pdf_date(const QDateTime& time) {
  QString date = time.toString(QStringLiteral("'D:'yyyyMMddHHmmss"));
  const int offset = time.offsetFromUtc();
  if (offset == 0) {
    return date + QLatin1Char('Z');
  }
  const int minutes = std::abs(offset) / 60;
  return date + QStringLiteral("%1%2'%3'")
                    .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                    .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                    .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

struct info_text {
  pdf_obj* key;
  const QString& text;
};

pdf_obj* trailer_of(pdf_document* doc) {
  return mupdf_call([&](fz_context* ctx) { return pdf_trailer(ctx, doc); });
}

// Puts the texts that are not empty into `doc`'s Info dictionary, made
// where there is none. The trailer is asked for again after the new
// object: in a document read back, making one moves the trailer into the
// new section.
void put_info(pdf_document* doc, std::initializer_list<info_text> texts) {
  pdf_obj* info = pdf::get(trailer_of(doc), PDF_NAME(Info));
  obj_owner made;
  if (!pdf::is_dict(info)) {
    made = pdf::new_dict_object(doc);
    pdf::put(trailer_of(doc), PDF_NAME(Info), made.get());
    info = made.get();
  }
  for (const info_text& field : texts) {
    if (!field.text.isEmpty()) {
      pdf::put_text(info, field.key, field.text);
    }
  }
}

// The XMP packet of `metadata`'s texts, as readers and PDF/A take it.
std::string xmp_packet(const document_metadata& metadata) {
  std::string xmp =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n";
  const auto alternative = [&](const char* property, const QString& text) {
    if (!text.isEmpty()) {
      xmp += std::string("<") + property + "><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
             xml_text(text) + "</rdf:li></rdf:Alt></" + property + ">\n";
    }
  };
  alternative("dc:title", metadata.title);
  if (!metadata.author.isEmpty()) {
    xmp += "<dc:creator><rdf:Seq><rdf:li>" + xml_text(metadata.author) +
           "</rdf:li></rdf:Seq></dc:creator>\n";
  }
  alternative("dc:description", metadata.subject);
  if (!metadata.keywords.isEmpty()) {
    xmp += "<pdf:Keywords>" + xml_text(metadata.keywords) + "</pdf:Keywords>\n";
  }
  if (metadata.time.isValid()) {
    // ISO 8601, to the second, with the same offset as Info's dates.
    const std::string date = metadata.time.toString(Qt::ISODate).toStdString();
    for (const char* property : {"xmp:CreateDate", "xmp:ModifyDate", "xmp:MetadataDate"}) {
      xmp += std::string("<") + property + ">" + date + "</" + property + ">\n";
    }
  }
  xmp += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  return xmp;
}

}  // namespace

void set_document_dates(pdf_document* doc, const QDateTime& time) {
  const QString date = pdf_date(time);
  put_info(doc, {{PDF_NAME(CreationDate), date}, {PDF_NAME(ModDate), date}});
}

void set_document_metadata(pdf_document* doc, const document_metadata& metadata) {
  if (metadata.title.isEmpty() && metadata.author.isEmpty() && metadata.subject.isEmpty() &&
      metadata.keywords.isEmpty()) {
    return;
  }
  put_info(doc, {{PDF_NAME(Title), metadata.title},
                 {PDF_NAME(Author), metadata.author},
                 {PDF_NAME(Subject), metadata.subject},
                 {PDF_NAME(Keywords), metadata.keywords}});
  if (metadata.author.isEmpty() && metadata.subject.isEmpty() && metadata.keywords.isEmpty()) {
    return;
  }
  // Plain, as PDF/A asks, so that tools that read no filter find it.
  const std::string xmp = xmp_packet(metadata);
  const buffer_owner bytes(mupdf_call([&](fz_context* ctx) {
    return fz_new_buffer_from_copied_data(ctx, reinterpret_cast<const unsigned char*>(xmp.data()),
                                          xmp.size());
  }));
  const obj_owner entries = pdf::new_dict(doc);
  pdf::put_name(entries.get(), PDF_NAME(Type), "Metadata");
  pdf::put_name(entries.get(), PDF_NAME(Subtype), "XML");
  const obj_owner stream(mupdf_call(
      [&](fz_context* ctx) { return pdf_add_stream(ctx, doc, bytes.get(), entries.get(), 0); }));
  pdf::put(pdf::root(doc), PDF_NAME(Metadata), stream.get());
}

void set_opening(pdf_document* doc, reading_direction direction, opening_layout layout) {
  pdf_obj* const catalog = pdf::root(doc);
  if (direction == reading_direction::right_to_left) {
    const obj_owner preferences = pdf::new_dict(doc);
    pdf::put_name(preferences.get(), "Direction", "R2L");
    pdf::put(catalog, "ViewerPreferences", preferences.get());
  }
  // The two-page forms by which page stands on the left in a left-to-right
  // book; readers that honour /Direction R2L mirror the spread.
  const char* name = nullptr;
  switch (layout) {
    case opening_layout::as_reader_likes:
      return;
    case opening_layout::single:
      name = "SinglePage";
      break;
    case opening_layout::continuous:
      name = "OneColumn";
      break;
    case opening_layout::two_page:
      name = "TwoPageLeft";
      break;
    case opening_layout::two_page_cover:
      name = "TwoPageRight";
      break;
  }
  pdf::put_name(catalog, "PageLayout", name);
}

void set_page_labels(pdf_document* doc, const std::vector<page_label_range>& ranges) {
  if (ranges.empty()) {
    return;
  }
  const obj_owner numbers = pdf::new_array(doc);
  for (const page_label_range& range : ranges) {
    pdf::push_int(numbers.get(), range.first_page);
    const obj_owner label = pdf::new_dict(doc);
    if (range.style != 0) {
      const char style[] = {range.style, '\0'};
      pdf::put_name(label.get(), PDF_NAME(S), style);
    }
    if (!range.prefix.isEmpty()) {
      pdf::put_text(label.get(), PDF_NAME(P), range.prefix);
    }
    if (range.start != 1) {
      pdf::put_int(label.get(), "St", range.start);
    }
    pdf::push(numbers.get(), label.get());
  }
  const obj_owner tree = pdf::new_dict(doc);
  pdf::put(tree.get(), PDF_NAME(Nums), numbers.get());
  pdf::put(pdf::root(doc), "PageLabels", tree.get());
}

}  // namespace quirefold
