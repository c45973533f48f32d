#pragma once
// Measuring how random the plaintext and the ciphertext of the last
// encryption look, and filling the report window's two columns. The engine
// reaches the report window only through RandomnessView, so it needs no
// widget code.

#include <QByteArray>
#include <QString>

#include <functional>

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

// Runs a slow call and returns when it is done: a window runs it off its
// own thread (MessageWindow::runSlowCall). An empty runner runs it in place.
using SlowCallRunner = std::function<void(const std::function<void()> &)>;

// Smallest buffer that is measured; a shorter one is reported as too little data.
inline constexpr int RandomnessMinimumSample = 64;

// Fills column 0 from the plaintext container as it stands when measured:
// title, size, figure and plot. A null view still measures and stores the figure.
// The measurement itself goes through runSlow.
void ShowPlaintextRandomness(RandomnessView *view, const QByteArray &plaintext,
                             const SlowCallRunner &runSlow = {});

// Reads the output file, then sets the window title to its path and fills
// column 1 from its bytes. When the file cannot be read, the title, column 1
// and its figure stay as they were. A null view still measures and stores the
// figure.
void ShowCiphertextRandomness(RandomnessView *view, const QString &outputPath);
// The same from the output file's bytes at hand; the file is not read.
void ShowCiphertextRandomness(RandomnessView *view, const QString &outputPath,
                              const QByteArray &fileBytes, const SlowCallRunner &runSlow = {});

// Measures `bytes` (size counts them), stores the figure in
// dblRandomnessMeasure[index], shows it in lblRandomness and plots the bytes.
// Fewer than 64 bytes: the too-little-data text and an empty plot; nothing is
// measured or stored. A failed measurement: the failure text, the negative
// figure stored, an empty plot. The measure never reads more than `bytes`
// holds. An index other than 0 or 1 does nothing. The measurement goes
// through runSlow; the view is filled here.
void MeasureAndPlotRandomness(RandomnessView *view, int index, qint64 size,
                              const QByteArray &bytes, const SlowCallRunner &runSlow = {});

// The figure as shown after its caption: exactly three decimals in the
// default locale's number format.
QString FormatRandomnessFigure(double figure);

} // namespace EncDecMsg2
