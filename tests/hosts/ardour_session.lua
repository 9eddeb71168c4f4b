-- Run by ardour_check.sh in ardour7-lua: the KT-650 as LV2 and as VST3 on one track, each
-- created with the "Ping Pong" preset, then "Feedback" moved to 0.8 as a user would, the
-- session saved, closed and loaded again. Every value must survive in both formats.
-- Two witnesses: the values Ardour's controls read, and the plug-ins' own states in the
-- saved session (before the reload and saved again after it). Ardour 7 keeps what an LV2
-- plug-in reports out of its controls (a control holds what the host last set it to and
-- is saved without it), so the LV2's values are read from its state alone.
--   KT650_SESSION   folder for the session
--   KT650_EXPECTED  kt650_expected.txt
--   KT650_LV2_URI   the LV2 plug-in's URI
-- Prints one "PASS ..." or "FAIL ..." line per check.

local session_dir = os.getenv ("KT650_SESSION")
local session_name = "kt650"
local lv2_uri = os.getenv ("KT650_LV2_URI")
local preset = "Ping Pong"
local changed_id, changed_value = "Feedback", 0.8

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

-- What the user set up: the preset with one value changed.
local user_values = {}
for id, value in pairs (preset_values) do user_values[id] = value end
user_values[changed_id] = changed_value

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

--------------------------------------------------------------------------------
-- The plug-ins' states as Ardour saved them in the session.

local function read_file (path)
	local file = io.open (path, "rb")
	if not file then return nil end
	local text = file:read ("a")
	file:close ()
	return text
end

-- Standard base64 (Ardour's VST3 chunks).
local function decode_base64 (text)
	local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
	local bytes, bits, count = {}, 0, 0
	for c in text:gmatch ("[%w%+/]") do
		bits = (bits << 6) | (alphabet:find (c, 1, true) - 1)
		count = count + 6
		if count >= 8 then
			count = count - 8
			table.insert (bytes, string.char ((bits >> count) & 0xff))
		end
	end
	return table.concat (bytes)
end

-- JUCE's own base64 ("<size>.<characters>", six bits per character, least significant
-- first), in which JUCE's LV2 wrapper writes the plug-in's state.
local function decode_juce_base64 (text)
	local alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
	local size, characters = text:match ("^(%d+)%.(.*)$")
	local bytes, bits, count = {}, 0, 0
	for c in characters:gmatch (".") do
		bits = bits | ((alphabet:find (c, 1, true) - 1) << count)
		count = count + 6
		while count >= 8 do
			table.insert (bytes, string.char (bits & 0xff))
			bits, count = bits >> 8, count - 8
		end
	end
	return table.concat (bytes):sub (1, tonumber (size))
end

-- The plug-in state's XML (its tree "OK") in each format, as the saved session holds it.
local function saved_states ()
	local session = read_file (session_dir .. "/" .. session_name .. ".ardour") or ""
	local vst3_at = session:find ('type="vst3"', 1, true) or #session
	local vst3_chunk = session:match ("<chunk>%s*(.-)%s*</chunk>", vst3_at) or ""
	local lv2_id, lv2_at = session:match ('<Processor id="(%d+)"[^>]-type="lv2"()')
	local lv2_dir = lv2_id and session:match ('state%-dir="([^"]+)"', lv2_at)
	local lv2_file = lv2_dir and read_file (string.format ("%s/plugins/%s/%s/state.ttl", session_dir, lv2_id, lv2_dir)) or ""
	local lv2_text = lv2_file:match ('StateString> "([^"]+)"')

	local function tree (bytes) return bytes and bytes:match ("<OK>.-</OK>") end
	return { vst3 = tree (decode_base64 (vst3_chunk)), lv2 = tree (lv2_text and decode_juce_base64 (lv2_text)) }
end

local function state_value (state, id)
	return tonumber (state:match ('<PARAM id="' .. id .. '" value="([^"]+)"'))
end

--------------------------------------------------------------------------------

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
local session = create_session (session_dir, session_name, 48000)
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

-- The user moves one control of each.
for _, processor in ipairs ({ lv2, vst3 }) do
	controls (processor)[changed_id]:set_value (changed_value, PBD.GroupControlDisposition.NoGroup)
end
play ()
expect_values ("VST3 with \"" .. changed_id .. "\" moved", controls (vst3), user_values)

session:save_state ("", false, false, false, false, false)
local saved = saved_states ()
expect (saved.vst3 ~= nil and saved.lv2 ~= nil, "the saved session holds both plug-ins' states")
if saved.vst3 == nil or saved.lv2 == nil then os.exit (1) end
expect (near (state_value (saved.vst3, changed_id) or -1, changed_value), "the saved VST3 state holds the moved \"" .. changed_id .. "\"")
expect (saved.lv2 == saved.vst3, "the saved LV2 state holds the same values as the VST3's")
close_session ()

-- Loaded again: both formats come back with every value.
session = load_session (session_dir, session_name)
assert (session, "the session did not load")
play ()
lv2, vst3 = find_plugins (session:route_by_name ("KT-650"))
expect (lv2 ~= nil and vst3 ~= nil, "the reloaded session has both formats")
if lv2 == nil or vst3 == nil then os.exit (1) end

expect_values ("VST3 reloaded", controls (vst3), user_values)

session:save_state ("", false, false, false, false, false)
local resaved = saved_states ()
expect (resaved.vst3 == saved.vst3, "the reloaded VST3 saves the state it was saved with")
expect (resaved.lv2 == saved.lv2, "the reloaded LV2 saves the state it was saved with")

close_session ()
print (string.format ("%d failed", failed))
