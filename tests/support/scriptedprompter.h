#pragma once

#include "gui/prompter.h"

#include <QList>
#include <QStringList>
#include <functional>

// Stands in for the real dialogs during a test: records every box and gives the answers queued
// in advance. A box with no answer queued is answered "OK"/"No" and recorded, so the test sees
// it; verifyDone() fails the test when queued answers were left unused.
class ScriptedPrompter : public gui::Prompter
{
public:
    struct Box
    {
        Kind kind;
        QString title;
        QString text;
    };

    ScriptedPrompter();  // installs itself
    ~ScriptedPrompter() override; // restores the real dialogs

    void queueAnswer(Answer answer) { m_answers << answer; }
    // A box whose text starts with prefix is answered so, whatever is queued, and recorded
    // apart (ruled()), for a question that a test is not about; an empty prefix ends the rule.
    void answerByRule(const QString &prefix, Answer answer)
    {
        m_rulePrefix = prefix;
        m_ruleAnswer = answer;
    }
    const QList<Box> &ruled() const { return m_ruled; }
    void queueFileName(const QString &path) { m_fileNames << path; }
    void queuePrintDialog(bool accept) { m_printAnswers << accept; }
    // Every printer prints into this PDF file instead of a real printer.
    void setPrinterOutput(const QString &pdfPath) { m_pdfPath = pdfPath; }
    // The printer dialogs shown, with the page range they offered.
    int printDialogs() const { return m_printDialogs; }
    int lastDialogPages() const { return m_lastDialogPages; }
    QString lastDialogPdfName() const { return m_lastDialogPdfName; }

    // Progress windows: the text of every step is kept; the first step whose text starts with
    // prefix is answered as "Annulla" would be (an empty prefix: none); onProgress runs at
    // every step with the window, shown or about to be, to act in it as a user would.
    void cancelProgressAt(const QString &prefix) { m_cancelPrefix = prefix; }
    const QStringList &progressTexts() const { return m_progressTexts; }
    std::function<void(QWidget *window, const QString &text)> onProgress;

    // Runs at every message box, before it is answered, to act as the world would meanwhile.
    std::function<void(const QString &text)> onMessage;

    const QList<Box> &boxes() const { return m_boxes; }
    QStringList texts() const;
    void clear()
    {
        m_boxes.clear();
        m_progressTexts.clear();
    }
    bool allAnswersUsed() const;

    Answer message(QWidget *parent, Kind kind, const QString &text) override;
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override;
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override;
    bool printDialog(QWidget *, QPrinter *printer, int pages, const QString &pdfName) override;
    void choosePrinter(QPrinter *printer) override;
    Answer progress(QWidget *window, const QString &text) override;

private:
    QList<Box> m_boxes;
    QList<Box> m_ruled;
    QString m_rulePrefix;
    Answer m_ruleAnswer = Answer::No;
    QList<Answer> m_answers;
    QStringList m_fileNames;
    QList<bool> m_printAnswers;
    QString m_pdfPath;
    int m_printDialogs = 0;
    int m_lastDialogPages = 0;
    QString m_lastDialogPdfName;
    QStringList m_progressTexts;
    QString m_cancelPrefix;
};
