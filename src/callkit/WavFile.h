// WavFile: writes 16-bit mono PCM as a RIFF WAVE file (what a test call received).
#pragma once

#include <QByteArray>
#include <QString>

namespace quorix::callkit {

class WavFile
{
public:
    // False with the reason when the file cannot be written.
    static bool write(const QString &path, const QByteArray &samples, int sampleRate, QString *error);
};

} // namespace quorix::callkit
