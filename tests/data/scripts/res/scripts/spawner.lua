-- Takes one entity from the pool in its first update; "name" is a script variable.
function update()
    log(name, "update")
    if not spawned then
        spawned = true
        spawn()
    end
end
