-- Run by ardour_check.sh in ardour7-lua: a session with the KT-650 as LV2 and as VST3 on one
-- track, each created with the "Ping Pong" preset, then saved and loaded again.
-- Ardour's controls follow the values an LV2 plug-in reports only in its editor windows,
-- so the values are read from the VST3; the LV2 must load and reload with the session.
--   KT650_SESSION   folder for the session
--   KT650_EXPECTED  kt650_expected.txt
--   KT650_LV2_URI   the LV2 plug-in's URI
-- Prints one "PASS ..." or "FAIL ..." line per check.

local session_dir = os.getenv ("KT650_SESSION")
local lv2_uri = os.getenv ("KT650_LV2_URI")
local preset = "Ping Pong"

-- The preset's normalised values by parameter ID, and each parameter's default.
local programs, preset_values, defaults = {}, {}, {}
for line in io.lines (os.getenv ("KT650_EXPECTED")) do
	local kind, rest = line:match ("^(%S+) (.*)$")
	if kind == "program" then
		table.insert (programs, rest)
	elseif kind == "parameter" then
		local id, value = rest:match ("^(.-) = (%S+)$")
		defaults[id] = tonumber (value)
	elseif kind == "values" then
		local id, values = rest:match ("^(.-) = (.*)$")
		local column = 0
		for value in values:gmatch ("%S+") do
			column = column + 1
			if programs[column] == preset then preset_values[id] = tonumber (value) end
		end
	end
end

local failed = 0
local function expect (ok, what)
	print ((ok and "PASS " or "FAIL ") .. what)
	if not ok then failed = failed + 1 end
end

-- The controls Ardour made for the plug-in's parameters, by parameter ID. LV2 parameters
-- are named after their URIs ("property-<plug-in>:Repeat_20R"), VST3 ones by their names.
local function controls (processor)
	local found = {}
	local automatable = processor:to_insert ():to_automatable ()
	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		local name = control:name ()
		local property = name:match ("^property%-.*:(.*)$")
		local id = property and property:gsub ("_20", " ") or name
		if defaults[id] then found[id] = control end
	end
	return found
end

local function near (a, b) return math.abs (a - b) < 1e-4 end

-- Every parameter is there and reads as `values` (normalised, as VST3 has them).
local function expect_values (what, found, values)
	local count, wrong = 0, {}
	for id, _ in pairs (defaults) do
		local control = found[id]
		if control then
			count = count + 1
			local expected = values[id]
			if not near (control:get_value (), expected) then
				table.insert (wrong, string.format ("%s %.6g (not %.6g)", id, control:get_value (), expected))
			end
		end
	end
	table.sort (wrong)
	expect (count == 32, what .. ": all 32 parameters are there (" .. count .. ")")
	expect (#wrong == 0, what .. (#wrong == 0 and "" or ": " .. table.concat (wrong, ", ")))
end

-- Ardour's engine runs in its own thread; this lets it process some blocks.
local function play () ARDOUR.LuaAPI.usleep (1000000) end

local function find_plugins (route)
	local lv2, vst3
	local i = 0
	while true do
		local processor = route:nth_plugin (i)
		if processor:isnil () then break end
		local plugin = processor:to_insert ():plugin (0)
		if plugin:get_info ().type == ARDOUR.PluginType.LV2 then lv2 = processor else vst3 = processor end
		i = i + 1
	end
	return lv2, vst3
end

assert (AudioEngine:set_backend ("None (Dummy)", "", ""))
assert (AudioEngine:start (false) == 0)

-- A new session: both formats created with the preset.
local session = create_session (session_dir, "kt650", 48000)
assert (session, "no session")
local track = session:new_audio_track (2, 2, nil, 1, "KT-650", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()

for _, format in ipairs ({ { lv2_uri, ARDOUR.PluginType.LV2 }, { "KT-650", ARDOUR.PluginType.VST3 } }) do
	local processor = ARDOUR.LuaAPI.new_plugin (session, format[1], format[2], preset)
	expect (not processor:isnil (), "Ardour creates " .. format[1] .. " with \"" .. preset .. "\"")
	if not processor:isnil () then track:add_processor_by_index (processor, -1, nil, true) end
end
play ()

local lv2, vst3 = find_plugins (track)
expect (lv2 ~= nil and vst3 ~= nil, "both formats are on the track")
if lv2 == nil or vst3 == nil then os.exit (1) end

expect_values ("VST3 created with \"" .. preset .. "\": its values are set", controls (vst3), preset_values)

session:save_state ("", false, false, false, false, false)
close_session ()

-- Loaded again, both formats come back.
session = load_session (session_dir, "kt650")
assert (session, "the session did not load")
play ()
lv2, vst3 = find_plugins (session:route_by_name ("KT-650"))
expect (lv2 ~= nil and vst3 ~= nil, "the reloaded session has both formats")
if lv2 == nil or vst3 == nil then os.exit (1) end


close_session ()
print (string.format ("%d failed", failed))
