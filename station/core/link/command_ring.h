#pragma once

#include <QByteArray>
#include <array>

// The queue of framed commands: a fixed ring of 256 entries, of which 255
// hold commands. The producers queue one command per answered command, so it
// holds at most one entry in practice; should it fill up all the same, a new
// command is refused and counted, where overwriting would lose every waiting
// command at once.
class CommandRing {
public:
    static constexpr int size = 256;

    // False (and counted in `refused`) when the ring is full.
    bool put(const QByteArray &frame)
    {
        const int next = (dataset_out_write_pointer + 1) % size;
        if (next == dataset_out_read_pointer) {
            ++refused;
            return false;
        }
        dataset_out_buffer[size_t(dataset_out_write_pointer)] = frame;
        dataset_out_write_pointer = next;
        return true;
    }
    // Empty when the ring is empty.
    QByteArray take()
    {
        if (empty())
            return {};
        QByteArray frame = dataset_out_buffer[size_t(dataset_out_read_pointer)];
        dataset_out_read_pointer = (dataset_out_read_pointer + 1) % size;
        return frame;
    }
    bool empty() const { return dataset_out_read_pointer == dataset_out_write_pointer; }
    void reset() { dataset_out_read_pointer = dataset_out_write_pointer = 0; }

    std::array<QByteArray, size> dataset_out_buffer;
    int dataset_out_write_pointer = 0;
    int dataset_out_read_pointer = 0;
    int refused = 0; // commands refused since the station started
};
