/*
 * The constructor fills the whole dialog once: it scales the picture already set in the form,
 * writes the version, and turns two stored settings into rich text through the static text
 * builders. Settings changed later show only in a newly built box. A value that passes its check
 * goes through linkRow, which encodes and escapes it; otherwise the row gets the dash. With no
 * native frame, paintEvent draws the background itself, from the style sheet when one is set or
 * else from the palette and radius.
 */
#include "interface/shell/AboutWidget.h"

#include "interface/shell/ShellSettings.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyleOption>
#include <QUrl>

namespace {

constexpr int kPictureBox = 700;
constexpr double kCornerRadius = 30.0;
const QString kLinkStyle = QStringLiteral("<style>a:link {color: #039be5;}</style>");
const QString kNoLink = QStringLiteral("-");

// Two layers are needed here: toEncoded makes the target a valid URL, then toHtmlEscaped keeps it
// inside the quoted attribute, so a query "a=1&b=2" is written as "a=1&amp;b=2".
QString linkRow(const QUrl& target, const QString& shown) {
  return kLinkStyle + "<a href=\"" + QString::fromUtf8(target.toEncoded()).toHtmlEscaped() + "\">" +
         shown.toHtmlEscaped() + "</a>";
}

}  // namespace

AboutWidget::AboutWidget(int major, int minor, int patch) : QDialog(nullptr) {
  ui.setupUi(this);
  radius = kCornerRadius;
  ui.mainDescriptionLabel->setPixmap(fitPicture(ui.mainDescriptionLabel->pixmap(Qt::ReturnByValue)));
  ui.versionLabel->setText(QString("%1.%2.%3").arg(major).arg(minor).arg(patch));

  const QSettings settings = shellSettings();
  ui.techSupportLinkLabel->setText(supportLinkText(settings.value("supportAddress").toString()));
  ui.webSiteLinkLabel->setText(webSiteLinkText(settings.value("productWebPage").toString()));
  connect(ui.buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(ui.buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

  setModal(true);
  // Adding to windowFlags() keeps the bits that make this a dialog.
  setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint);
  setStyleSheet("QDialog { border-radius: 30px; border: 0px solid; }");
}

AboutWidget::~AboutWidget() = default;

QPixmap AboutWidget::fitPicture(const QPixmap& picture) {
  return picture.scaled(kPictureBox, kPictureBox, Qt::KeepAspectRatio, Qt::FastTransformation);
}

// The links open in the desktop's handlers: only a plain mail address and a
// web page are linked, never another scheme a setting might carry.
QString AboutWidget::supportLinkText(const QString& address) {
  static const QRegularExpression plainAddress(R"(^[^@\s<>"'\\/:]+@[^@\s<>"'\\/:]+\.[^@\s<>"'\\/:]+$)");
  const QString trimmed = address.trimmed();
  if (!plainAddress.match(trimmed).hasMatch()) return kNoLink;
  QUrl mail;
  mail.setScheme("mailto");
  mail.setPath(trimmed);
  return linkRow(mail, trimmed);
}

QString AboutWidget::webSiteLinkText(const QString& page) {
  const QUrl url(page.trimmed(), QUrl::StrictMode);
  const bool web = url.isValid() && (url.scheme() == "https" || url.scheme() == "http") && !url.host().isEmpty();
  return web ? linkRow(url, "Pelorix") : kNoLink;
}

void AboutWidget::paintEvent(QPaintEvent* event) {
  if (!windowFlags().testFlag(Qt::FramelessWindowHint) && !testAttribute(Qt::WA_TranslucentBackground)) {
    QDialog::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The constructor sets a sheet, so the palette drawing below runs only if that sheet is cleared
  // later.
  if (!styleSheet().isEmpty()) {
    // The style sheet's border-radius gives the corners.
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    return;
  }
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette().brush(palette().currentColorGroup(), backgroundRole()));
  if (radius > 0)
    painter.drawRoundedRect(rect(), radius, radius);
  else
    painter.drawRect(rect());
}
