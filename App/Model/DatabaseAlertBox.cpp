#include "Model/DatabaseAlertBox.h"

#include "Model/DialogFrame.h"

#include <QMessageBox>
#include <QPushButton>

namespace vesperline {

bool DatabaseAlertBox::present(bool damaged, const QString& message) {
    const Texts texts = DatabaseAlert::texts(damaged, message);
    QMessageBox box(QMessageBox::Critical, texts.title, texts.title);
    box.setObjectName("databaseAlert");
    DialogFrame::apply(box);
    box.setInformativeText(texts.text);
    QPushButton* first = box.addButton(texts.firstButton, QMessageBox::AcceptRole);
    QPushButton* second = box.addButton(texts.secondButton, QMessageBox::RejectRole);
    // Return never sets a memory aside: starting a new one takes a click of its own.
    box.setDefaultButton(damaged ? second : first);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    return box.clickedButton() == first;
}

bool DatabaseAlertBox::presentRebuilt(const ostrel::RebuildLosses& losses) {
    const Texts texts = DatabaseAlert::rebuiltTexts(losses);
    QMessageBox box(QMessageBox::Information, texts.title, texts.title);
    box.setObjectName("databaseRebuilt");
    DialogFrame::apply(box);
    box.setInformativeText(texts.text);
    box.setDefaultButton(box.addButton(texts.firstButton, QMessageBox::AcceptRole));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
    // A quit ends the box without a button.
    return box.clickedButton() != nullptr;
}

} // namespace vesperline
