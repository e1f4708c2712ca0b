// vrx-artgen: the build's renderer of the delivered pictures and manual.
//   vrx-artgen pictures WORDS.txt OUTDIR WIDTH HEIGHT NAME.bmp.svg|NAME.jpg.svg...
//     each SVG drawing with its {{key}} words taken from WORDS (key=text per
//     line, UTF-8, # comments), rendered on white at WIDTH x HEIGHT pixels
//     into OUTDIR/NAME.bmp or OUTDIR/NAME.jpg (one run for many drawings:
//     starting Qt costs more than a drawing)
//   vrx-artgen manual SOURCE.md OUT.pdf TITLE
//     the Markdown text as an A4 PDF
// Not part of the program; it runs on Qt's offscreen platform.
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextDocument>
#include <cstdio>

namespace {

int Fail(const QString& what) {
  std::fprintf(stderr, "vrx-artgen: %s\n", qPrintable(what));
  return 1;
}

bool ReadText(const QString& path, QString& out) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  out = QString::fromUtf8(f.readAll());
  return true;
}

QString XmlEscaped(QString s) {
  return s.replace('&', "&amp;").replace('<', "&lt;").replace('>', "&gt;").replace('"', "&quot;");
}

QMap<QString, QString> ReadWords(const QString& text) {
  QMap<QString, QString> words;
  for (const QString& line : text.split('\n')) {
    if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
    const int eq = line.indexOf('=');
    if (eq > 0) words[line.left(eq).trimmed()] = line.mid(eq + 1).trimmed();
  }
  return words;
}

int Picture(const QString& source, const QMap<QString, QString>& words, const QString& wordsFile,
            const QString& out, int w, int h) {
  QString svg;
  if (!ReadText(source, svg)) return Fail("cannot read " + source);
  // Every word of the drawing must be in the language's list: a picture
  // never ships with a placeholder in it.
  static const QRegularExpression key(QStringLiteral("\\{\\{([A-Za-z0-9_]+)\\}\\}"));
  QString missing;
  for (auto it = key.globalMatch(svg); it.hasNext();) {
    const QString k = it.next().captured(1);
    if (!words.contains(k)) missing += ' ' + k;
  }
  if (!missing.isEmpty()) return Fail(source + ": no words for" + missing + " in " + wordsFile);
  for (auto it = words.cbegin(); it != words.cend(); ++it)
    svg.replace("{{" + it.key() + "}}", XmlEscaped(it.value()));

  QSvgRenderer renderer(svg.toUtf8());
  if (!renderer.isValid()) return Fail(source + " is not a valid SVG drawing");
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    renderer.render(&p);
  }
  const bool jpeg = out.endsWith(".jpg", Qt::CaseInsensitive);
  // Bitmaps as 24-bit Windows bitmaps, as every viewer reads them.
  const bool saved = jpeg ? image.save(out, "JPG", 90)
                          : image.convertToFormat(QImage::Format_RGB888).save(out, "BMP");
  return saved ? 0 : Fail("cannot write " + out);
}

int Pictures(const QStringList& a) {
  if (a.size() < 5) return Fail("pictures needs WORDS OUTDIR WIDTH HEIGHT DRAWING...");
  QString wordsText;
  if (!ReadText(a[0], wordsText)) return Fail("cannot read " + a[0]);
  const QMap<QString, QString> words = ReadWords(wordsText);
  const int w = a[2].toInt(), h = a[3].toInt();
  if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return Fail("size out of range");
  for (int i = 4; i < a.size(); ++i) {
    QString name = a[i].section('/', -1);
    if (!name.endsWith(".bmp.svg") && !name.endsWith(".jpg.svg"))
      return Fail(a[i] + ": a drawing is named NAME.bmp.svg or NAME.jpg.svg");
    name.chop(4);
    if (int r = Picture(a[i], words, a[0], a[1] + "/" + name, w, h)) return r;
  }
  return 0;
}

// Markdown turns a line break inside a paragraph into a blank, which
// Japanese text does not have between its characters: such lines are
// joined directly.
QString JoinWideLines(const QString& text) {
  const QStringList lines = text.split('\n');
  QString out;
  static const QRegularExpression block(QStringLiteral("^\\s*([-|#>]|\\d+\\.)"));
  for (int i = 0; i < lines.size(); ++i) {
    out += lines[i];
    if (i + 1 == lines.size()) break;
    const QString next = lines[i + 1].trimmed();
    const bool wideEnd = !lines[i].isEmpty() && lines[i].back().unicode() >= 0x3000;
    const bool wideStart = !next.isEmpty() && next.front().unicode() >= 0x3000;
    if (wideEnd && wideStart && !block.match(lines[i + 1]).hasMatch()) {
      out += next;
      ++i;
      // The joined line may join the one after it too.
      while (i + 1 < lines.size()) {
        const QString after = lines[i + 1].trimmed();
        if (!(out.back().unicode() >= 0x3000 && !after.isEmpty() &&
              after.front().unicode() >= 0x3000 && !block.match(lines[i + 1]).hasMatch()))
          break;
        out += after;
        ++i;
      }
    }
    if (i + 1 < lines.size()) out += '\n';
  }
  return out;
}

int Manual(const QStringList& a) {
  if (a.size() != 3) return Fail("manual needs SOURCE OUT TITLE");
  QString text;
  if (!ReadText(a[0], text)) return Fail("cannot read " + a[0]);
  QTextDocument doc;
  QFont font = doc.defaultFont();
  font.setPointSize(10);
  doc.setDefaultFont(font);
  doc.setDefaultStyleSheet(QStringLiteral("code { font-family: monospace; }"));
  doc.setMarkdown(JoinWideLines(text));
  doc.setMetaInformation(QTextDocument::DocumentTitle, a[2]);
  QPdfWriter writer(a[1]);
  writer.setTitle(a[2]);
  writer.setCreator(QStringLiteral("vrx-artgen"));
  writer.setResolution(300);
  writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                   QMarginsF(18, 16, 18, 16), QPageLayout::Millimeter));
  doc.print(&writer);
  QFile out(a[1]);
  return out.exists() && out.size() > 0 ? 0 : Fail("cannot write " + a[1]);
}

}  // namespace

// The build runs without a desktop session; Qt's note about the missing
// runtime folder is no news there.
void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& text) {
  if (text.startsWith(QLatin1String("QStandardPaths:"))) return;
  if (type != QtDebugMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietMessages);
  QGuiApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  if (args.isEmpty()) return Fail("picture or manual?");
  const QString mode = args.takeFirst();
  if (mode == "pictures") return Pictures(args);
  if (mode == "manual") return Manual(args);
  return Fail("unknown mode " + mode);
}
