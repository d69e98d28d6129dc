-- A chicken tells the level's script the first time it has eaten its fill.

local fed = false

function onAIFinishedEating()
    if fed then
        return
    end
    fed = true
    local level = GameObject:findWithTag("Level")
    if level ~= nil then
        local rules = level:getScriptComponent():getEnvironment()
        if rules ~= nil and rules.onChickenFed ~= nil then
            rules.onChickenFed()
        end
    end
end
