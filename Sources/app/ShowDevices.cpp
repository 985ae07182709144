// SPDX-License-Identifier: GPL-2.0-or-later
#include "ShowDevices.hpp"

#include "EntryTable.hpp"

ShowDevices::~ShowDevices() {
    // The view's timer and the window's pointer grab go before the devices they point at.
    if (dosView_) dosView_->stopRendering();
}

void ShowDevices::build() {
    dosScreen_ = std::make_unique<DOSScreen>();
    {
        // A bell written by the worker sounds on the main thread.
        MainQueue& queue = ports_.mainQueue;
        Beeper& beeper = ports_.beeper;
        dosScreen_->setBellHandler([&queue, &beeper] { queue.post([&beeper] { beeper.beep(); }); });
    }
    dosFont_ = std::make_unique<DOSFont>();
    dosKeyboard_ = std::make_unique<DOSKeyboard>(ports_.machineClock);
    dosMouse_ = std::make_unique<DOSMouse>(ports_.mainQueue);
    dosWindow_ = std::make_unique<DOSWindow>(*dosKeyboard_, *dosMouse_, ports_.pointer, ports_.machineClock);
    dosView_ = std::make_unique<DOSView>(*dosScreen_, *dosFont_, ports_.timers);
    dosWindow_->setContentView(dosView_.get());
    {
        // The worker's first change since the view last looked wakes the main thread once.
        MainQueue& queue = ports_.mainQueue;
        std::weak_ptr<const void> alive = life_.watch();
        DOSView* view = dosView_.get();
        dosScreen_->setChangeHandler([&queue, alive, view] {
            queue.post([alive, view] {
                if (!alive.expired()) view->screenChanged();
            });
        });
    }
    ports_.presentation.createShowWindow(*dosWindow_, *dosView_);
    ports_.presentation.orderWindowOut();

    MachineServices services;
    services.clock = &ports_.machineClock;
    services.mainQueue = &ports_.mainQueue;
    services.supportDir = ports_.supportDir;
    services.entries = entryTable();
    dosLogic_ = std::make_unique<DOSLogic>(*dosScreen_, *dosKeyboard_, *dosMouse_, services);
    if (ports_.audioOutput) dosLogic_->sound().setOutput(ports_.audioOutput);

    std::weak_ptr<const void> alive = life_.watch();
    DOSWindow* window = dosWindow_.get();
    dosMouse_->setOnEnabledChanged([alive, window] {
        if (!alive.expired()) window->syncMouseCapture();
    });
}
