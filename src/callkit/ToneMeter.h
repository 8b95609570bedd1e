// ToneMeter: what arrived of a call's audio, measured instead of played. Fed 48 kHz mono
// 16-bit samples in blocks; finds one frequency in each 20 ms block with a Goertzel filter
// and counts the blocks where it dominates.
#pragma once

#include <QtGlobal>

#include <vector>

namespace quorix::callkit {

class ToneMeter
{
public:
    static constexpr int SampleRate = 48000;
    static constexpr int BlockSamples = 960; // 20 ms: bins 50 Hz wide

    explicit ToneMeter(double frequency = 440.0) { setFrequency(frequency); }
    void setFrequency(double frequency);
    double frequency() const { return m_frequency; }

    // Returns the number of whole blocks finished by these samples.
    int feed(const qint16 *samples, qsizetype count);

    qint64 samples() const { return m_samples; }
    qint64 blocks() const { return m_blocks; }
    // Blocks loud enough to be more than silence or codec noise.
    qint64 soundBlocks() const { return m_soundBlocks; }
    // Sound blocks whose energy is mostly at the frequency.
    qint64 toneBlocks() const { return m_toneBlocks; }
    // The share of the last block's energy at the frequency (0..1), and its RMS (0..1).
    double lastToneShare() const { return m_lastShare; }
    double lastRms() const { return m_lastRms; }
    bool lastBlockHadTone() const { return m_lastHadTone; }

    // The Goertzel share of one block at `frequency`: |X(f)|² / (N/2 · Σx²).
    static double toneShare(const double *block, int n, double frequency);

private:
    void finishBlock();

    double m_frequency = 440.0;
    std::vector<double> m_block;
    qint64 m_samples = 0;
    qint64 m_blocks = 0;
    qint64 m_soundBlocks = 0;
    qint64 m_toneBlocks = 0;
    double m_lastShare = 0;
    double m_lastRms = 0;
    bool m_lastHadTone = false;
};

} // namespace quorix::callkit
