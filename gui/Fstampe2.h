#pragma once

#include <QWidget>
#include <memory>

namespace slips {
class SlipReport;
}

// The window that carries the three-section and A4 reports. It is never shown: the print job
// builds the report of a run here and keeps it until the next run.
class Tfrm_stampe2 : public QWidget
{
    Q_OBJECT
public:
    explicit Tfrm_stampe2(QWidget *parent = nullptr);
    ~Tfrm_stampe2() override;

    std::unique_ptr<slips::SlipReport> q_boll3;
    std::unique_ptr<slips::SlipReport> q_bollA4;
};

extern Tfrm_stampe2 *frm_stampe2;
