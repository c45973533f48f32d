#include "engine/RandomnessReport.h"

#include "files/DiskProc.h"
#include "files/FileProc.h"
#include "text/Language.h"
#include "util/StrProc.h"

#include <QLocale>

#include <algorithm>
#include <cstdint>

namespace EncDecMsg2 {

double dblRandomnessMeasure[2] = {-1.0, -1.0};

namespace {

constexpr int TextPlaintext = 53;
constexpr int TextCiphertext = 54;
constexpr int TextRandomness = 400;
constexpr int TextTooLittleData = 401;
constexpr int TextMeasureFailed = 402;
constexpr int TextSize = 403;

// Below a kilobyte the size is counted in bytes, with the unit word of the
// current language.
QString sizeText(qint64 size)
{
    const bool german = Language::intLanguage == Language::intGerman;
    return Language::ProgramText(TextSize) + QStringLiteral(": ")
        + (size < 1024 ? StrProc::FormatBytes(double(size), german)
                       : StrProc::FormatByteSize(double(size), 2));
}

} // namespace

QString FormatRandomnessFigure(double figure)
{
    return QLocale().toString(figure, 'f', 3);
}

void MeasureAndPlotRandomness(RandomnessView *view, int index, qint64 size,
                              const QByteArray &bytes, const SlowCallRunner &runSlow)
{
    if (index != 0 && index != 1)
        return;

    if (size < RandomnessMinimumSample) {
        if (view) {
            view->setRandomnessText(index, Language::ProgramText(TextTooLittleData));
            // An empty plot rather than the picture of some earlier data.
            view->PlotRandomness(index, QByteArray());
        }
        return;
    }

    // The measure never reads past the bytes actually held.
    const auto count = qint32(std::min<qint64>({size, bytes.size(), qint64(INT32_MAX)}));
    double figure = -1;
    const auto measure = [&figure, &bytes, count] {
        figure = DiskProc::MeasureRandomness(bytes, count, RandomnessMinimumSample);
    };
    if (runSlow)
        runSlow(measure);
    else
        measure();
    dblRandomnessMeasure[index] = figure;
    if (!view)
        return;

    if (figure < 0) {
        view->setRandomnessText(index, Language::ProgramText(TextMeasureFailed));
        view->PlotRandomness(index, QByteArray());
        return;
    }
    view->setRandomnessText(index, Language::ProgramText(TextRandomness) + QStringLiteral(": ")
                                       + FormatRandomnessFigure(figure));
    view->PlotRandomness(index, bytes);
}

void ShowPlaintextRandomness(RandomnessView *view, const QByteArray &plaintext,
                             const SlowCallRunner &runSlow)
{
    const qint64 size = plaintext.size();
    if (view) {
        view->setColumnTitle(0, Language::ProgramText(TextPlaintext));
        view->setSizeText(0, sizeText(size));
    }
    MeasureAndPlotRandomness(view, 0, size, plaintext, runSlow);
}

void ShowCiphertextRandomness(RandomnessView *view, const QString &outputPath)
{
    // The file is read before anything changes, so a file that cannot be read
    // leaves the whole ciphertext column, the title and the figure as they were.
    QByteArray data;
    QString error;
    if (!FileProc::ReadBinaryFile(outputPath, data, 0, error))
        return;
    ShowCiphertextRandomness(view, outputPath, data);
}

void ShowCiphertextRandomness(RandomnessView *view, const QString &outputPath,
                              const QByteArray &data, const SlowCallRunner &runSlow)
{
    const qint64 size = data.size();
    if (view) {
        view->setWindowTitle(Language::ProgramText(TextCiphertext) + QStringLiteral(" : ")
                             + outputPath);
        view->setColumnTitle(1, Language::ProgramText(TextCiphertext));
        view->setSizeText(1, sizeText(size));
    }
    MeasureAndPlotRandomness(view, 1, size, data, runSlow);
}

} // namespace EncDecMsg2
