/*
 * Writes a 44-byte little-endian header followed by the samples as given, through QSaveFile, so a
 * failed write leaves a file already at the path as it was.
 */
#include "callkit/WavFile.h"

#include <QSaveFile>
#include <QtEndian>

namespace quorix::callkit {

namespace {

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

} // namespace

bool WavFile::write(const QString &path, const QByteArray &samples, int sampleRate, QString *error)
{
    QByteArray header;
    header.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the samples.
    put32(header, static_cast<quint32>(36 + samples.size()));
    header.append("WAVEfmt ");
    put32(header, 16);
    put16(header, 1); // PCM
    put16(header, 1); // mono
    put32(header, static_cast<quint32>(sampleRate));
    // Bytes per second at two bytes a sample: 48000 Hz gives 96000.
    put32(header, static_cast<quint32>(sampleRate * 2));
    put16(header, 2);
    put16(header, 16);
    header.append("data");
    put32(header, static_cast<quint32>(samples.size()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(header) != header.size() || file.write(samples) != samples.size()
        || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace quorix::callkit
