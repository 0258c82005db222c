#pragma once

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
    void setDataRoot(const QString &radice) { m_fixedRoot = radice; }

    // Steps 1 to 8 of the start-up action: true when the main window may be shown. On failure
    // the reason has been shown and the window stays as it was.
    bool prepareStart();

    QPushButton *sbt_procedi;

public slots:
    // The whole action: prepareStart(), then the main window runs modally until it closes.
    void sbt_procediClick();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_fixedRoot;
};

extern Tfrm_avvio *frm_avvio;
