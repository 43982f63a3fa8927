#pragma once

#include <QDialog>

#include <memory>

struct AppContext;
class QLabel;
class QTimer;

namespace Ui {
class TAbautForm;
}

// The About window: picture, version, the maker's links and whether it shows at start-up.
// Created once when the database opened, shown modally by the main window.
class TAbautForm : public QDialog
{
    Q_OBJECT
public:
    explicit TAbautForm(AppContext& ctx, QWidget* parent = nullptr);
    ~TAbautForm() override;

    // Whether "Показывать окно при старте" is ticked.
    bool autoShow() const;
    // The start-up display: closes by itself after five seconds unless the user closes it first.
    // Does nothing while the box is cleared.
    void showAtStartup();
    // From "О программе": stays until the user closes it.
    void showFromMenu();

    QTimer* startViewTimer() const;

private:
    void loadLogo();
    void centreOnScreen();
    void SiteLabelMouseEnter(QLabel* label);
    void SiteLabelMouseLeave(QLabel* label);
    void SiteLabelClick();
    void EmailLabelClick();
    void AutoShowCheckBoxClick();
    void StartViewTimerTimer();
    void hideEvent(QHideEvent* event) override; // FormHide
    bool eventFilter(QObject* watched, QEvent* event) override; // link labels: enter, leave, click

    AppContext& m_ctx;
    std::unique_ptr<Ui::TAbautForm> m_ui;
    QTimer* m_startViewTimer;
};
