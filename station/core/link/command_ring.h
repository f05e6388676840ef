#pragma once

#include <QByteArray>
#include <array>

// The queue of framed commands: a fixed ring of 256 entries. It is never
// tested for being full; the producers queue one command per answered
// command, so it holds at most one entry in practice.
class CommandRing {
public:
    static constexpr int size = 256;

    void put(const QByteArray &frame)
    {
        dataset_out_buffer[size_t(dataset_out_write_pointer)] = frame;
        dataset_out_write_pointer = (dataset_out_write_pointer + 1) % size;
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
};
