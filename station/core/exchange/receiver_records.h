#pragma once

#include "core/values/live_values.h"

#include <QByteArray>
#include <cstdint>

// One curve sample as sent to a registered program (56 bytes).
struct graph_value_type {
    double trq1 = 0;
    double trq2 = 0;
    double ang1 = 0;
    double tim1 = 0;
    double spd = 0;
    double pwr = 0;
    uint16_t inword = 0;
};

constexpr int WM_COPYDATA = 0x004A;
constexpr int value_record_size = 40;
constexpr int graph_record_size = 56;

// Record bytes as the receivers expect them: little-endian doubles, the
// curve record's flag word at 48 and six zero bytes of padding.
QByteArray encode_value_record(const value_type &v);
QByteArray encode_graph_record(const graph_value_type &g);

// Every datagram to a receiver starts with this 16-byte header, four
// little-endian 32-bit words, followed by `length` payload bytes.
struct ReceiverDatagramHeader {
    uint32_t message = 0; // WM_COPYDATA, WM_VALUE_HANDLE or WM_GRAPH_HANDLE
    uint32_t wparam = 0;
    uint32_t dw_data = 0;
    uint32_t length = 0;
};
constexpr int receiver_header_size = 16;

QByteArray encode_datagram(const ReceiverDatagramHeader &header, const QByteArray &payload);
// False when the datagram is shorter than its header says.
bool decode_datagram(const QByteArray &datagram, ReceiverDatagramHeader *header, QByteArray *payload);
