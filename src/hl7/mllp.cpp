/*
 * Wraps outgoing messages in an MLLP frame and splits received bytes back into messages, keeping
 * any partial frame in the reader between appends.
 */
#include "hl7/mllp.h"

namespace cbc::hl7 {

namespace {

constexpr char kStart = '\x0b';
constexpr char kEnd = '\x1c';
constexpr char kTrailer = '\r';

} // namespace

QByteArray framed(const QByteArray &message)
{
    QByteArray frame;
    frame.reserve(message.size() + 3);
    frame += kStart;
    frame += message;
    frame += kEnd;
    frame += kTrailer;
    return frame;
}

void MllpReader::append(const QByteArray &bytes)
{
    m_buffer += bytes;
}

std::optional<QByteArray> MllpReader::next()
{
    // Bytes before a start byte are never part of a message, and with no start byte at all the
    // whole buffer is dropped.
    const qsizetype start = m_buffer.indexOf(kStart);
    if (start < 0) {
        m_buffer.clear();
        return std::nullopt;
    }
    const qsizetype end = m_buffer.indexOf(kEnd, start + 1);
    if (end < 0) {
        // Keeps the partial frame from its start byte onward, so that the next append can complete
        // it.
        m_buffer.remove(0, start);
        return std::nullopt;
    }
    QByteArray message = m_buffer.mid(start + 1, end - start - 1);
    qsizetype consumed = end + 1;
    // The trailing carriage return is consumed only if it has already arrived. If it comes in a
    // later append, it lies outside a frame and the next call drops it.
    if (consumed < m_buffer.size() && m_buffer[consumed] == kTrailer)
        ++consumed;
    m_buffer.remove(0, consumed);
    return message;
}

} // namespace cbc::hl7
