-- Tells the test log about the creature callbacks; "name" is a script variable. A creature
-- whose "victims" variable names others has the test destroy them when it notices a lure.
function onAIDetectedLure()
    log(name, "detected")
    if victims then destroy(victims) end
end
function onAIStartedEating() log(name, "started") end
function onAIFinishedEating() log(name, "finished") end
