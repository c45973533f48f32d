#include "engine/RandomnessReport.h"

#include <QLocale>

namespace EncDecMsg2 {

double dblRandomnessMeasure[2] = {-1.0, -1.0};

void ShowPlaintextRandomness(RandomnessView *, const QByteArray &)
{
}

void ShowCiphertextRandomness(RandomnessView *, const QString &)
{
}

void MeasureAndPlotRandomness(RandomnessView *, int, qint64, const QByteArray &)
{
}

QString FormatRandomnessFigure(double figure)
{
    return QLocale().toString(figure, 'f', 3);
}

} // namespace EncDecMsg2
