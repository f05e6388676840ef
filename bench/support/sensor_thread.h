#pragma once

// The simulated sensor on a thread of its own, beside the station on the
// bench's main thread: its CPU time can be taken out of the station's.
#include "sensor_sim.h"

#include <QObject>
#include <QThread>

#include <ctime>
#include <memory>

class SensorThread {
public:
    SensorThread()
    {
        thread_.start();
        context_.moveToThread(&thread_);
    }
    ~SensorThread()
    {
        in_thread([this] { sim_.reset(); });
        thread_.quit();
        thread_.wait();
    }
    bool start(QString *error)
    {
        bool ok = false;
        in_thread([&] {
            sensor_sim::SimOptions o;
            o.pty = true;
            sim_ = std::make_unique<sensor_sim::SensorSim>(o);
            ok = sim_->start(error);
        });
        return ok;
    }
    QString pty_path()
    {
        QString path;
        in_thread([&] { path = sim_->pty_path(); });
        return path;
    }
    void tighten(const sensor_sim::TighteningPlan &plan)
    {
        in_thread([&] { sim_->tighten(plan); });
    }
    // CPU time the sensor's thread has used, in seconds.
    double cpu_seconds_used()
    {
        double s = 0;
        in_thread([&] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            s = double(t.tv_sec) + double(t.tv_nsec) / 1e9;
        });
        return s;
    }
    // Commands of `command` the sensor has answered.
    int count_of(const QByteArray &command)
    {
        int n = 0;
        in_thread([&] { n = sim_->count_of(command); });
        return n;
    }

private:
    template <class F>
    void in_thread(F f)
    {
        QMetaObject::invokeMethod(&context_, f, Qt::BlockingQueuedConnection);
    }
    QThread thread_;
    QObject context_;
    std::unique_ptr<sensor_sim::SensorSim> sim_;
};

