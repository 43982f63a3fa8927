#pragma once

#include <QString>

// What a finished breath test hands back to the act: an accepted printout, or a refusal with its reason.
// A cancelled test hands back nothing.
struct BreathTestOutcome
{
    bool refused = false;
    // Accepted: time, device, serial number, calibration date, accuracy, result.
    QString fullResultText;
    // Accepted: time, device, serial number, result.
    QString shortResultText;
    QString deviceSerial;
    // Refused: why.
    QString reason;

    static BreathTestOutcome accepted(const QString& fullResultText, const QString& shortResultText,
                                      const QString& deviceSerial)
    {
        BreathTestOutcome o;
        o.fullResultText = fullResultText;
        o.shortResultText = shortResultText;
        o.deviceSerial = deviceSerial;
        return o;
    }

    static BreathTestOutcome refusal(const QString& reason)
    {
        BreathTestOutcome o;
        o.refused = true;
        o.reason = reason;
        return o;
    }
};
