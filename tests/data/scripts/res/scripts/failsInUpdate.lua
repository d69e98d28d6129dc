-- Counts its calls, then fails: there is no function of that name.
function update()
    calls = (calls or 0) + 1
    notDefinedAnywhere()
end
