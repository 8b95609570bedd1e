/*
 * Cuts incoming samples into blocks of 960 and, as each block fills, measures its loudness and the
 * share of its energy at the chosen frequency. A partly filled block waits in m_block for the next
 * feed, so pieces of any length give the same counts.
 */
#include "callkit/ToneMeter.h"

#include <cmath>
#include <numbers>

namespace quorix::callkit {

namespace {
// Below this RMS a block counts as silence (Opus comfort noise sits far lower).
constexpr double SilenceRms = 0.01;
constexpr double ToneShare = 0.5;
} // namespace

void ToneMeter::setFrequency(double frequency)
{
    m_frequency = frequency;
    m_block.reserve(BlockSamples);
}

double ToneMeter::toneShare(const double *block, int n, double frequency)
{
    const double w = 2.0 * std::numbers::pi * frequency / SampleRate;
    const double coeff = 2.0 * std::cos(w);
    double s1 = 0;
    double s2 = 0;
    double energy = 0;
    for (int i = 0; i < n; ++i) {
        const double s0 = block[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
        energy += block[i] * block[i];
    }
    if (energy <= 0)
        return 0;
    // Squared magnitude of the signal at the frequency. A pure sine of amplitude A gives (A·n/2)²
    // here and an energy of A²·n/2, so the share comes out near 1 whatever its loudness.
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return power / (0.5 * n * energy);
}

int ToneMeter::feed(const qint16 *samples, qsizetype count)
{
    int finished = 0;
    for (qsizetype i = 0; i < count; ++i) {
        m_block.push_back(samples[i] / 32768.0);
        if (static_cast<int>(m_block.size()) == BlockSamples) {
            finishBlock();
            ++finished;
        }
    }
    // Counts the samples of an unfinished block too, so it can run ahead of m_blocks * 960.
    m_samples += count;
    return finished;
}

void ToneMeter::finishBlock()
{
    double energy = 0;
    for (double x : m_block)
        energy += x * x;
    m_lastRms = std::sqrt(energy / BlockSamples);
    m_lastShare = toneShare(m_block.data(), BlockSamples, m_frequency);
    ++m_blocks;
    m_lastHadTone = false;
    if (m_lastRms >= SilenceRms) {
        ++m_soundBlocks;
        if (m_lastShare >= ToneShare) {
            ++m_toneBlocks;
            m_lastHadTone = true;
        }
    }
    m_block.clear();
}

} // namespace quorix::callkit
