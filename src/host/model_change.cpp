#include "host/model_change.h"

#include "settings/model_info.h"

bool ChangeModel(int32_t newCode, CSettingData& config, MeasSetData& data, IUserPrompt& prompt)
{
    const int32_t oldCode = config.ModelCode;
    if (newCode == oldCode)
        return false;
    if (newCode == kModelUnset) {
        config.ModelCode = newCode;
        return true;
    }
    // With the model unset the conditions still belong to the model they were made for, so going
    // back to it (or to its family) keeps them.
    const int32_t conditionsModel = oldCode == kModelUnset ? data.ModelCode : oldCode;
    const bool sameFamily = conditionsModel == newCode || SameModelFamily(conditionsModel, newCode);
    if (sameFamily) {
        config.ModelCode = newCode;
        data.ModelCode = newCode;
        if (!IsMuxModel(newCode))
            data.MuxOn = 0;
        return true;
    }
    // The conditions are about to be replaced: the operator may still keep the model and them.
    if (!prompt.AskOkCancel(kInitializeSettings))
        return false;
    config.ModelCode = newCode;
    InitMeasSetData(data, newCode);
    data.ModelCode = newCode;
    data.MuxOn = 0;
    return true;
}
