#include "Abautunit.h"

#include "ui_Abautunit.h"

#include "BuildConfig.h"
#include "platform/AppContext.h"
#include "platform/SettingsStore.h"
#include "platform/Shell.h"
#include "platform/gui/WindowFit.h"

#include <QApplication>
#include <QEvent>
#include <QHideEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

namespace {

const QString VersionText = QStringLiteral(ZELKAVO_VERSION_TEXT);
const QString SiteAddress = QStringLiteral(ZELKAVO_SITE_URL);
const QString SupportAddress = QStringLiteral(ZELKAVO_SUPPORT_EMAIL);

constexpr int StartViewInterval = 5000;

// Links rest in the colour menus use for their highlighted item and light up like a hovered link.
QColor linkColour()
{
    return QApplication::palette("QMenu").color(QPalette::Active, QPalette::Highlight);
}

QColor hoverColour()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

void paintLabel(QLabel* label, const QColor& colour, bool underline)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    QFont font = label->font();
    font.setUnderline(underline);
    label->setFont(font);
}

} // namespace

TAbautForm::TAbautForm(AppContext& ctx, QWidget* parent)
    : QDialog(parent)
    , m_ctx(ctx)
    , m_ui(std::make_unique<Ui::TAbautForm>())
    , m_startViewTimer(new QTimer(this))
{
    m_ui->setupUi(this);
    // A tool window with only the close box, above every other window, even the act windows.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);

    m_startViewTimer->setObjectName(QStringLiteral("StartViewTimer"));
    m_startViewTimer->setSingleShot(true);
    m_startViewTimer->setInterval(StartViewInterval);

    m_ui->SiteLabel->setText(SiteAddress);
    m_ui->EmailLabel->setText(SupportAddress);
    for (QLabel* link : { m_ui->SiteLabel, m_ui->EmailLabel }) {
        SiteLabelMouseLeave(link);
        link->installEventFilter(this);
    }

    loadLogo();
    if (m_ctx.settings)
        m_ui->AutoShowCheckBox->setChecked(m_ctx.settings->showLogo());
    setWindowTitle(QStringLiteral("Zelkavo v") + VersionText);

    connect(m_ui->CloseButton, &QPushButton::clicked, this, &QDialog::close);
    // clicked, not toggled: only the user's choice is stored, never the value just read.
    connect(m_ui->AutoShowCheckBox, &QCheckBox::clicked, this, &TAbautForm::AutoShowCheckBoxClick);
    connect(m_startViewTimer, &QTimer::timeout, this, &TAbautForm::StartViewTimerTimer);

    setFixedSize(sizeHint());
}

TAbautForm::~TAbautForm() = default;

bool TAbautForm::autoShow() const
{
    return m_ui->AutoShowCheckBox->isChecked();
}

void TAbautForm::showAtStartup()
{
    if (!autoShow())
        return;
    m_startViewTimer->start();
    centreOnScreen();
    exec();
}

void TAbautForm::showFromMenu()
{
    m_startViewTimer->stop();
    centreOnScreen();
    exec();
}

QTimer* TAbautForm::startViewTimer() const
{
    return m_startViewTimer;
}

void TAbautForm::loadLogo()
{
    // The picture is optional: a missing or unreadable file leaves the area empty.
    QPixmap logo;
    if (!m_ctx.folders.shippedFileFolders().isEmpty()
        && logo.load(m_ctx.folders.shippedFile(QStringLiteral("logo.jpg"))))
        m_ui->LogoImage->setPixmap(logo);
}

void TAbautForm::centreOnScreen()
{
    // Centred on the screen, not over the main window, and inside its available area; moving also keeps
    // QDialog from re-centring it.
    WindowFit::fit(this, sizeHint(), WindowFit::Centre::OnScreen);
}

void TAbautForm::SiteLabelMouseEnter(QLabel* label)
{
    paintLabel(label, hoverColour(), true);
}

void TAbautForm::SiteLabelMouseLeave(QLabel* label)
{
    paintLabel(label, linkColour(), false);
}

void TAbautForm::SiteLabelClick()
{
    // A bare "www.…" address set at build time still opens in the browser.
    if (m_ctx.shell)
        m_ctx.shell->openUrl(QUrl::fromUserInput(SiteAddress));
}

void TAbautForm::EmailLabelClick()
{
    // Built by parts so the subject is percent-encoded and the mail program sees "Zelkavo v.3.00".
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(SupportAddress);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Zelkavo v.") + VersionText);
    url.setQuery(query);
    if (m_ctx.shell)
        m_ctx.shell->openUrl(url);
}

void TAbautForm::AutoShowCheckBoxClick()
{
    // Without rights to the machine-wide store the choice lasts for this run only; nothing to tell.
    if (m_ctx.settings)
        m_ctx.settings->setShowLogo(m_ui->AutoShowCheckBox->isChecked());
}

void TAbautForm::StartViewTimerTimer()
{
    close();
}

void TAbautForm::hideEvent(QHideEvent* event)
{
    // A window closed by hand must not be closed again later, nor carry the timer into the next opening.
    m_startViewTimer->stop();
    QDialog::hideEvent(event);
}

bool TAbautForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* label = qobject_cast<QLabel*>(watched);
    if (label != m_ui->SiteLabel && label != m_ui->EmailLabel)
        return QDialog::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::Enter:
        SiteLabelMouseEnter(label);
        break;
    case QEvent::Leave:
        SiteLabelMouseLeave(label);
        break;
    case QEvent::MouseButtonPress:
        // Taken, so the release comes back to this label.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A click is a release over the label, as with a button.
        if (mouse->button() != Qt::LeftButton || !label->rect().contains(mouse->position().toPoint()))
            break;
        if (label == m_ui->SiteLabel)
            SiteLabelClick();
        else
            EmailLabelClick();
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}
