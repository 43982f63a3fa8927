#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

struct AppContext;
class DirectoryModel;
class Printers;
class QComboBox;
class QModelIndex;
class QTableView;
class ResultSet;
class TMedicInfoForm;
struct MedicInfo;
class TResultsForm;

namespace Ui {
class TSetupForm;
}

// "Параметры программы": the settings row, the medical staff and the standard conclusions. Made once when
// the database opened and reused. One opening is one transaction on the program's connection: every change,
// the directories' included, is written at once and committed or rolled back as a whole when the window
// closes.
class TSetupForm : public QDialog
{
    Q_OBJECT
public:
    // printers: the system's printers when null.
    explicit TSetupForm(AppContext& ctx, QWidget* parent = nullptr, const Printers* printers = nullptr);
    ~TSetupForm() override;

    // One opening, shown modally. True when the window was closed through "Сохранить". Throws DbError
    // when the window cannot be opened (nothing is then left of the transaction).
    bool execute();

    bool changed() const { return m_changed; }
    int defaultMedic() const { return m_defaultMedic; } // DefaultMedic
    ResultSet& medics() { return *m_medics; }
    ResultSet& results() { return *m_results; }
    TMedicInfoForm* medicInfoForm() const { return m_medicInfo; }
    TResultsForm* resultsForm() const { return m_resultsInfo; }

    // FormCloseQuery, for every way of closing; then FormDeactivate.
    void done(int result) override;

    // Routines of the directory tabs.
    void UpdateSaveButton();
    void UpdateMedicButtons();
    void UpdateResultButtons();
    void CheckDefaultMedic();

    // The handlers, also for tests.
    void NewMedicSpeedButtonClick();
    void EditMedic(); // MedicsDBGridEhDblClick on a data cell, Enter in the grid
    void DeleteMedicSpeedButtonClick();
    void DefaultMedicSpeedButtonClick();
    void NewResultSpeedButtonClick();
    void EditResult(); // ResultsDBGridEhDblClick on a data cell, Enter in the grid
    void DeleteResultSpeedButtonClick();
    void ReportViewSpeedButtonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void open(); // FormActivate
    void closeSets(); // FormDeactivate
    bool finishTransaction(bool commit);
    void saveStep(const std::function<void()>& step);
    void postStep(ResultSet& rows);
    void postMedic(const MedicInfo& medic);
    void postResult();
    void LoadSetup();
    void StoreSetup();
    void FillReportNames();
    void FillPrinters(int storedIndex);
    void FillComPorts(QComboBox* list, const QString& stored);
    void ChangeSetupValue();
    void SaveButtonClick();
    void directoryChanged();
    void setupGrid(QTableView* grid, DirectoryModel* model, ResultSet* set);
    static void showCurrent(QTableView* grid, const ResultSet& set);
    static void fitColumns(QTableView* grid);

    AppContext& m_ctx;
    std::unique_ptr<Ui::TSetupForm> m_ui;
    const Printers* m_printers;
    std::unique_ptr<Printers> m_systemPrinters;
    ResultSet* m_medics;
    ResultSet* m_results;
    ResultSet* m_sample;
    DirectoryModel* m_medicsModel;
    DirectoryModel* m_resultsModel;
    TMedicInfoForm* m_medicInfo;
    TResultsForm* m_resultsInfo;
    bool m_opened = false; // inside an opening, the transaction is running
    bool m_changed = false;
    bool m_loading = false; // values put into the controls by the window itself do not count as edits
    int m_defaultMedic = -1;
    QString m_loadedActNumber; // ActNumberEdit as loaded: the counter is written back only when edited
};
