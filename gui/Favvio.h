#pragma once

#include "core/dataroot.h"

#include <QDialog>
#include <optional>

class QPushButton;

// The start window: product name, version and the button "Procedi " that runs the start-up
// action (date format, data root, connection file, local database, institution record, main
// window).
class Tfrm_avvio : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_avvio(QWidget *parent = nullptr);

    // Uses this data root instead of the one of the executable's folder (for in-process runs
    // on a prepared folder).
    void setDataRoot(const QString &radice) { m_fixedRoot = core::DataRootChoice{radice}; }
    // The same with the kind of root: a UserData root is made on the first start.
    void setDataRoot(const core::DataRootChoice &choice) { m_fixedRoot = choice; }

    // The template database copied into a UserData root on its first start; by default the one
    // installed with the program (core::installedTemplateDatabase).
    void setTemplateDatabase(const QString &path) { m_templateDatabase = path; }

    // The data root the start-up action uses: the one given to setDataRoot(), else the one
    // chooseDataRoot() gives for the executable's folder and the environment.
    core::DataRootChoice dataRoot() const;

    // Steps 1 to 8 of the start-up action: true when the main window may be shown. On failure
    // the reason has been shown and the window stays as it was.
    bool prepareStart();

    QPushButton *sbt_procedi;

signals:
    // Once, after the window has first been drawn on screen.
    void firstPainted();

public slots:
    // The whole action: prepareStart(), then the main window runs modally until it closes.
    void sbt_procediClick();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<core::DataRootChoice> m_fixedRoot;
    QString m_templateDatabase;
    bool m_painted = false;
};

extern Tfrm_avvio *frm_avvio;

// The program's single objects, made in the order frm_avvio, dm, frm_menu, frm_stampe,
// frm_stampe2, each as late as it can be so that the windows come quickly: the start window is
// made and shown first; the data module and the main window follow as soon as it is on screen
// (or when "Procedi " is pressed before that), while the local database engine is loaded on a
// thread of its own; the print windows are made by the first print that needs them.
// `radice` replaces the data root chosen for the executable's folder (--root, or runs on a
// prepared folder).
void startProgram(const std::optional<core::DataRootChoice> &radice = std::nullopt);
// Makes dm and frm_menu if they do not exist yet.
void createRemainingObjects();
// Deletes every single object that exists, the windows before the data module.
void deleteProgramObjects();

// Ends the program as closing the main window does, without the exit question: the main
// window's modal run and every event loop end, and the program entry then releases the local
// database and the instance lock. `reason` goes to the program's log.
void endProgram(const QString &reason);
