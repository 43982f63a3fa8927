/*
 * Message boxes shown as QMessageBox, modal over the request's parent.
 */
#pragma once

#include "platform/MessageBoxes.h"

class QtMessageBoxes final : public MessageBoxes
{
public:
    Button show(const Request& request) override;
};
