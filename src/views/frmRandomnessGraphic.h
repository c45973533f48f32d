#pragma once
// The randomness report: two columns, plaintext on the left and ciphertext on
// the right, each with a title, the data's size, its randomness figure and a
// scatter plot of its consecutive byte pairs. The window is created once,
// hidden when closed and shown again with the same contents.

#include "engine/RandomnessReport.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

// A black square on which every pair of byte values (x, y), 0..255 each, is
// one white pixel; (0, 0) is the top left corner. The picture lives in a
// QImage so that what is drawn can be read back.
class RandomnessPlot final : public QWidget {
    Q_OBJECT
public:
    explicit RandomnessPlot(QWidget *parent = nullptr);

    const QImage &image() const { return m_image; }
    void clear();
    // Sets the point (x, y) for each pair of bytes x, y in the first n bytes
    // (an odd last byte is left out): one pass over the bytes, writing the
    // image's rows directly, so that two megabytes plot in a few
    // milliseconds while the window waits.
    void setPoints(const unsigned char *bytes, qsizetype n);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
};

class frmRandomnessGraphic final : public QDialog, public EncDecMsg2::RandomnessView {
    Q_OBJECT
public:
    explicit frmRandomnessGraphic(QWidget *parent = nullptr);

    // Index 0 plaintext, index 1 ciphertext.
    QLabel *Label1[2] = {};
    QLabel *lblSize[2] = {};
    QLabel *lblRandomness[2] = {};
    RandomnessPlot *picPic[2] = {};
    QPushButton *cmdClose = nullptr;

    // Centres the report over mainWindow (when given) and clears both plots.
    void Form_load(QWidget *mainWindow);
    // Clears one plot; any other index is ignored.
    void ClearPic(int index);
    // Clears plot intPic and sets one white point per pair of consecutive
    // bytes (first byte x, second y); an odd last byte has no partner and is
    // left out.
    void PlotRandomness(int intPic, const QByteArray &StrBuff) override;
    // Hides the report; its contents stay for the next showing.
    void cmdClose_Click();

    // The report as the message engine fills it.
    void setWindowTitle(const QString &title) override;
    void setColumnTitle(int index, const QString &text) override;
    void setSizeText(int index, const QString &text) override;
    void setRandomnessText(int index, const QString &text) override;
};
