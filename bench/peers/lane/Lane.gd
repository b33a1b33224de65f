# The lane of bench/PhysicsBench.cpp built in this engine: the same floor, coins, magnet path,
# force law, fixed step and sphere query per step. Arguments after `--`: --coins=N (a multiple of
# 20), --warmup=S, --steps=S. Prints one line starting with "PEER" and quits.
extends Spatial

const LANE_WIDTH = 20
const SPACING = 1.0
const COIN_RADIUS = 0.3
const MAGNET_RADIUS = 8.0
const MAGNET_STRENGTH = 3.0
const COIN_FORCE_MULTIPLIER = 25.0
const STEP = 0.02
# Collision layers 8 (coins) and 11 (the lane's floor): coins touch the floor and not each other.
const COIN_LAYER = 1 << 8
const FLOOR_LAYER = 1 << 11

var coins = 400
var warmup = 100
var steps = 500
var rows = 20

var step = 0
var started_usec = 0
var script_usec = 0
var hits = 0
var coin_rids = []
var space
var query
var query_sphere


func _ready():
	for arg in OS.get_cmdline_args():
		if arg.begins_with("--coins="):
			coins = int(arg.split("=")[1])
		elif arg.begins_with("--warmup="):
			warmup = int(arg.split("=")[1])
		elif arg.begins_with("--steps="):
			steps = int(arg.split("=")[1])
	rows = max(1, coins / LANE_WIDTH)
	build_floor()
	build_coins()
	space = get_world().direct_space_state
	# The query keeps only the shape's id, so the shape itself is held here.
	query_sphere = SphereShape.new()
	query_sphere.radius = MAGNET_RADIUS
	query = PhysicsShapeQueryParameters.new()
	query.set_shape(query_sphere)
	query.collision_mask = COIN_LAYER
	query.collide_with_areas = false
	query.collide_with_bodies = true


func build_floor():
	var body = StaticBody.new()
	body.collision_layer = FLOOR_LAYER
	body.collision_mask = COIN_LAYER
	# This engine combines two frictions by the smaller one, the library by their product:
	# 0.5 here and 0.25 on the coins gives the 0.5 * 0.5 of the library's defaults.
	body.physics_material_override = PhysicsMaterial.new()
	body.physics_material_override.friction = 0.5
	var box = BoxShape.new()
	box.extents = Vector3(20.0, 0.5, (rows + 20) * 0.5)
	var shape = CollisionShape.new()
	shape.shape = box
	body.add_child(shape)
	body.translation = Vector3((LANE_WIDTH - 1) * SPACING * 0.5, -0.5, (rows - 1) * SPACING * 0.5)
	add_child(body)


func build_coins():
	var sphere = SphereShape.new()
	sphere.radius = COIN_RADIUS
	var material = PhysicsMaterial.new()
	material.friction = 0.25
	for i in range(coins):
		var coin = RigidBody.new()
		coin.mass = 1.0
		coin.collision_layer = COIN_LAYER
		coin.collision_mask = FLOOR_LAYER
		coin.physics_material_override = material
		var shape = CollisionShape.new()
		shape.shape = sphere
		coin.add_child(shape)
		coin.translation = Vector3((i % LANE_WIDTH) * SPACING, COIN_RADIUS, (i / LANE_WIDTH) * SPACING)
		add_child(coin)
		coin_rids.append(coin.get_rid())


func magnet_at(s):
	var t = s * STEP
	var length = max((rows - 1) * SPACING, 1.0)
	var along = fmod(t * 4.0, 2.0 * length)
	if along > length:
		along = 2.0 * length - along
	return Vector3((LANE_WIDTH - 1) * SPACING * 0.5 + 3.0 * sin(t), COIN_RADIUS, length - along)


# Body state is read and written on the physics server: a node's transform is the one of the
# step before, and the server calls are the cheaper way from script.
func _physics_process(_delta):
	var now = OS.get_ticks_usec()
	if step == warmup:
		started_usec = now
	if step == warmup + steps:
		report(now)
		return
	var at = magnet_at(step)
	query.transform = Transform(Basis(), at)
	var found = space.intersect_shape(query, coins + 16)
	hits = found.size()
	for result in found:
		var rid = result.rid
		var to_centre = at - PhysicsServer.body_get_state(rid, PhysicsServer.BODY_STATE_TRANSFORM).origin
		var d = to_centre.length()
		if d > 1e-5:
			var pull = MAGNET_STRENGTH * abs(MAGNET_RADIUS - d) * COIN_FORCE_MULTIPLIER / d
			PhysicsServer.body_add_central_force(rid, to_centre * pull)
		PhysicsServer.body_set_state(rid, PhysicsServer.BODY_STATE_SLEEPING, false)
	step += 1
	if step > warmup:
		script_usec += OS.get_ticks_usec() - now


# What the engine's side can be held against: the query's count at the last step, and where the
# coins are after the last step (their mean height and distance to the magnet's last centre, and
# how many are still awake).
func report(now):
	var at = magnet_at(step - 1)
	var height = 0.0
	var distance = 0.0
	var inside = 0
	var awake = 0
	for rid in coin_rids:
		if not PhysicsServer.body_get_state(rid, PhysicsServer.BODY_STATE_SLEEPING):
			awake += 1
		var p = PhysicsServer.body_get_state(rid, PhysicsServer.BODY_STATE_TRANSFORM).origin
		height += p.y
		distance += p.distance_to(at)
		if p.distance_to(at) <= MAGNET_RADIUS + COIN_RADIUS:
			inside += 1
	print("PEER coins=%d warmup=%d steps=%d us_per_step=%.2f script_us_per_step=%.2f hits=%d inside=%d awake=%d mean_y=%.4f mean_distance=%.4f engine=%s" % [
		coins, warmup, steps, float(now - started_usec) / steps, float(script_usec) / steps,
		hits, inside, awake, height / coins, distance / coins,
		ProjectSettings.get_setting("physics/3d/physics_engine")])
	get_tree().quit()
