#pragma once
// Measuring how random the plaintext and the ciphertext of the last
// encryption look, and filling the report window's two columns. The engine
// reaches the report window only through RandomnessView, so it needs no
// widget code.

#include <QByteArray>
#include <QString>

namespace EncDecMsg2 {

// Randomness figures of the last encryption: [0] plaintext, [1] ciphertext.
// -1 when nothing has been measured; a failed measurement leaves the negative
// value that the measure returned.
extern double dblRandomnessMeasure[2];

// The report window as the engine sees it. Index 0 is the plaintext column,
// index 1 the ciphertext column.
class RandomnessView {
public:
    virtual ~RandomnessView() = default;
    virtual void setWindowTitle(const QString &title) = 0;
    virtual void setColumnTitle(int index, const QString &text) = 0; // Label1
    virtual void setSizeText(int index, const QString &text) = 0;    // lblSize
    virtual void setRandomnessText(int index, const QString &text) = 0; // lblRandomness
    virtual void PlotRandomness(int index, const QByteArray &bytes) = 0;
};

} // namespace EncDecMsg2
