#pragma once

#include <QByteArray>
#include <optional>

namespace cbc::hl7 {

// A message in its MLLP frame: a vertical tab before, a file separator and a carriage return after.
QByteArray framed(const QByteArray &message);

// Collects what a connection receives and hands out the messages of whole frames; bytes outside a
// frame are dropped.
class MllpReader
{
public:
    void append(const QByteArray &bytes);
    // The next whole message, without its frame; none until one has arrived.
    std::optional<QByteArray> next();

private:
    QByteArray m_buffer;
};

} // namespace cbc::hl7
