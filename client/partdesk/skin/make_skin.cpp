// Makes partdesk's skin archive at build time: our own pictures, painted
// here, and the skin's XML files, zipped and written as a C++ source that
// the program embeds as its resource "ZIPRES" 128.
//
//   partdesk_make_skin <skin source folder> <output .cpp> <output .zip>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <zip.h>

namespace {

QImage canvas(int w, int h, QImage::Format format = QImage::Format_ARGB32) {
  QImage image(w, h, format);
  image.fill(Qt::transparent);
  return image;
}

QByteArray encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format, 95)) {
    std::fprintf(stderr, "make_skin: cannot write %s\n", format);
    std::exit(1);
  }
  return bytes;
}

// A vertical gradient band of the bars.
QImage bar(QColor top, QColor bottom) {
  QImage image = canvas(60, 31, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, 31);
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  p.fillRect(image.rect(), g);
  p.setPen(bottom.darker(130));
  p.drawLine(0, 30, 59, 30);
  return image;
}

QImage captionButton(bool hot, bool close) {
  QImage image = canvas(17, 17, QImage::Format_RGB32);
  QPainter p(&image);
  p.fillRect(image.rect(), QColor(0x24, 0x5C, 0xA6));
  if (hot) p.fillRect(image.rect().adjusted(1, 1, -1, -1), close ? QColor(0xD9, 0x3B, 0x3B) : QColor(0x3C, 0x7E, 0xD0));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 2));
  if (close) {
    p.drawLine(QPointF(5, 5), QPointF(12, 12));
    p.drawLine(QPointF(12, 5), QPointF(5, 12));
  } else {
    p.drawLine(QPointF(4, 11), QPointF(13, 11));
  }
  return image;
}

QImage background() {
  QImage image = canvas(230, 600, QImage::Format_RGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 0, 600);
  g.setColorAt(0, QColor(0xF6, 0xF9, 0xFD));
  g.setColorAt(1, QColor(0xE3, 0xEA, 0xF4));
  p.fillRect(image.rect(), g);
  return image;
}

QImage rowHover() {
  QImage image = canvas(20, 20);
  QPainter p(&image);
  p.fillRect(image.rect(), QColor(0xBF, 0xDA, 0xF7, 200));
  p.setPen(QColor(0x7F, 0xB2, 0xEA));
  p.drawRect(image.rect().adjusted(0, 0, -1, -1));
  return image;
}

// The bottom bar's hover and pressed backdrops; pure white would be masked.
QImage barButton(bool down) {
  QImage image = canvas(20, 20);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(0xDD, 0xEE, 0xFE, 200));
  p.setBrush(down ? QColor(0x10, 0x3A, 0x70, 160) : QColor(0x9C, 0xC8, 0xF4, 110));
  p.drawRoundedRect(QRectF(0.5, 0.5, 19, 19), 2, 2);
  return image;
}

QImage icon(const std::function<void(QPainter&)>& draw) {
  QImage image = canvas(16, 16);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return image;
}

QImage arrow(bool up, int look) {
  QImage image = canvas(10, 9);
  QPainter p(&image);
  const QColor fill = look == 0 ? QColor(0xC8, 0xD3, 0xE2) : look == 1 ? QColor(0xA9, 0xBE, 0xDA) : QColor(0x7D, 0x9C, 0xC6);
  p.fillRect(image.rect(), fill);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x3A, 0x52, 0x74));
  QPolygonF tri;
  if (up) tri << QPointF(5, 2) << QPointF(8.5, 7) << QPointF(1.5, 7);
  else tri << QPointF(5, 7) << QPointF(8.5, 2) << QPointF(1.5, 2);
  p.drawPolygon(tri);
  return image;
}

QImage thumb(int look) {
  QImage image = canvas(10, 42);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fill = look == 0 ? QColor(0x9D, 0xB3, 0xD1) : look == 1 ? QColor(0x7F, 0x9E, 0xC8) : QColor(0x5B, 0x80, 0xB4);
  p.setPen(fill.darker(120));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(0.5, 0.5, 9, 41), 3, 3);
  return image;
}

QImage track() {
  QImage image = canvas(10, 62);
  QPainter p(&image);
  p.fillRect(image.rect(), QColor(0xE8, 0xED, 0xF4));
  p.setPen(QColor(0xD2, 0xDB, 0xE7));
  p.drawLine(0, 0, 0, 61);
  return image;
}

// The window's frame: an opaque dark line outside, a soft line inside.
QImage border() {
  QImage image = canvas(20, 20);
  QPainter p(&image);
  p.setPen(QColor(0x12, 0x36, 0x66));
  p.drawRect(0, 0, 19, 19);
  p.setPen(QColor(0x12, 0x36, 0x66, 70));
  p.drawRect(1, 1, 17, 17);
  return image;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "make_skin: cannot read %s\n", path.c_str());
    std::exit(1);
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <skin folder> <out.cpp> <out.zip>\n", argv[0]);
    return 2;
  }
  QCoreApplication app(argc, argv);
  const std::string source = argv[1];
  std::vector<std::pair<std::string, QByteArray>> files;
  auto add = [&](const char* name, const QByteArray& bytes) { files.emplace_back(name, bytes); };
  for (const char* xml : {"main_frame.xml", "app_list_item.xml"}) {
    const std::string text = readFile(source + "/" + xml);
    add(xml, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
  }
  add("top.bmp", encode(bar(QColor(0x2F, 0x6F, 0xC0), QColor(0x1D, 0x4F, 0x93)), "BMP"));
  add("bom.bmp", encode(bar(QColor(0x27, 0x62, 0xAE), QColor(0x17, 0x42, 0x7C)), "BMP"));
  add("minbtn.bmp", encode(captionButton(false, false), "BMP"));
  add("minbtn_h.bmp", encode(captionButton(true, false), "BMP"));
  add("closebtn.BMP", encode(captionButton(false, true), "BMP"));
  add("closebtn_h.BMP", encode(captionButton(true, true), "BMP"));
  add("bg.jpg", encode(background(), "JPG"));
  add("navHover.png", encode(rowHover(), "PNG"));
  add("allbtn_over.png", encode(barButton(false), "PNG"));
  add("allbtn_down.png", encode(barButton(true), "PNG"));
  add("config.png", encode(icon([](QPainter& p) {
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
        for (int i = 0; i < 8; ++i) {
          p.save();
          p.translate(8, 8);
          p.rotate(45.0 * i);
          p.drawLine(QPointF(0, -5.5), QPointF(0, -7.5));
          p.restore();
        }
      }), "PNG"));
  add("connect.png", encode(icon([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 5), 3.2, 3.2);
        p.drawPie(QRectF(2, 9, 12, 12), 0, 180 * 16);
      }), "PNG"));
  add("about.png", encode(icon([](QPainter& p) {
        p.setPen(QPen(Qt::white, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 4.8), 1.2, 1.2);
        p.drawRect(QRectF(7.1, 7, 1.8, 5.5));
      }), "PNG"));
  const char* looks[] = {"normal", "highlight", "down"};
  for (int look = 0; look < 3; ++look) {
    add(("scrollbar_arrowup_" + std::string(looks[look]) + ".png").c_str(), encode(arrow(true, look), "PNG"));
    add(("scrollbar_arrowdown_" + std::string(looks[look]) + ".png").c_str(), encode(arrow(false, look), "PNG"));
    add(("scrollbar_bar_" + std::string(looks[look]) + ".png").c_str(), encode(thumb(look), "PNG"));
  }
  add("scrollbar_bkg.png", encode(track(), "PNG"));
  add("border.png", encode(border(), "PNG"));

  // The archive, with a fixed date so that every build makes the same bytes.
  const std::string zipPath = argv[3];
  zipFile zf = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
  if (!zf) {
    std::fprintf(stderr, "make_skin: cannot create %s\n", zipPath.c_str());
    return 1;
  }
  for (const auto& [name, bytes] : files) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = 2013;
    info.tmz_date.tm_mon = 2;
    info.tmz_date.tm_mday = 20;
    if (zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0) != ZIP_OK ||
        zipWriteInFileInZip(zf, bytes.constData(), static_cast<unsigned>(bytes.size())) != ZIP_OK ||
        zipCloseFileInZip(zf) != ZIP_OK) {
      std::fprintf(stderr, "make_skin: cannot add %s\n", name.c_str());
      return 1;
    }
  }
  zipClose(zf, nullptr);
  const std::string zip = readFile(zipPath);

  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << "// Made by partdesk_make_skin from client/partdesk/skin: do not edit.\n"
         "extern const unsigned char kPartdeskSkinArchive[];\n"
         "extern const unsigned long kPartdeskSkinArchiveSize;\n"
         "const unsigned char kPartdeskSkinArchive[] = {\n";
  for (size_t i = 0; i < zip.size(); ++i) {
    out << static_cast<unsigned>(static_cast<unsigned char>(zip[i])) << (i + 1 < zip.size() ? "," : "");
    if (i % 24 == 23) out << '\n';
  }
  out << "};\nconst unsigned long kPartdeskSkinArchiveSize = " << zip.size() << "UL;\n";
  return out ? 0 : 1;
}
