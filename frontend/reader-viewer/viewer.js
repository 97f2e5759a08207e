// The World reader's 3-D model viewer. Each `figure.reader-model` whose `data-model` names a record
// of the page's JSON data script gets a poster and a start button; starting it checks the GLB
// carried in the record, then shows it lit by a room environment, turned with the mouse, the keys
// or the tool bar. One viewer is live at a time; nothing is fetched (only blob: addresses that the
// loader makes itself from the embedded data).
import {
  ACESFilmicToneMapping,
  AnimationMixer,
  Box3,
  Clock,
  Color,
  DirectionalLight,
  HemisphereLight,
  LoadingManager,
  PerspectiveCamera,
  PMREMGenerator,
  Scene,
  Sphere,
  SRGBColorSpace,
  Vector3,
  WebGLRenderer,
} from "three";
import { GLTFLoader } from "three/examples/jsm/loaders/GLTFLoader.js";
import { OrbitControls } from "three/examples/jsm/controls/OrbitControls.js";
import { RoomEnvironment } from "three/examples/jsm/environments/RoomEnvironment.js";

const MAX_MODEL_BYTES = 52428800;
const GLYPHS = {
  expand: "\u26F6",
  collapse: "\u2199",
  close: "\u00D7",
  fit: "\u25CE",
  zoomIn: "+",
  zoomOut: "\u2212",
  rotate: "\u21BB",
  play: "\u25B6",
  pause: "\u2161",
};

class ModelError extends Error {}

function bytesOf(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

function arrayOfObjects(value) {
  return Array.isArray(value) && value.length <= 25000 && value.every((v) => v && typeof v === "object");
}

// The width and height a PNG, JPEG or WebP header gives, or null.
function pictureSize(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length >= 24 && view.getUint32(0) === 0x89504e47) return [view.getUint32(16), view.getUint32(20)];
  if (bytes.length >= 4 && bytes[0] === 0xff && bytes[1] === 0xd8) {
    for (let at = 2; at + 9 < bytes.length; ) {
      if (bytes[at] !== 0xff) return null;
      const marker = bytes[at + 1];
      const length = view.getUint16(at + 2);
      if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc)
        return [view.getUint16(at + 7), view.getUint16(at + 5)];
      at += 2 + length;
    }
    return null;
  }
  if (bytes.length >= 30 && view.getUint32(0) === 0x52494646 && view.getUint32(8) === 0x57454250) {
    const kind = String.fromCharCode(bytes[12], bytes[13], bytes[14], bytes[15]);
    if (kind === "VP8X") return [1 + (bytes[24] | (bytes[25] << 8) | (bytes[26] << 16)), 1 + (bytes[27] | (bytes[28] << 8) | (bytes[29] << 16))];
    if (kind === "VP8 ") return [view.getUint16(26, true) & 0x3fff, view.getUint16(28, true) & 0x3fff];
    if (kind === "VP8L") {
      const b = view.getUint32(21, true);
      return [(b & 0x3fff) + 1, ((b >> 14) & 0x3fff) + 1];
    }
  }
  return null;
}

// The checks a GLB passes before the loader sees it; each failure has its sentence.
function checkGlb(bytes) {
  if (bytes.length > MAX_MODEL_BYTES) throw new ModelError("Choose a model smaller than 50 MB.");
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  if (bytes.length < 12 || view.getUint32(0, true) !== 0x46546c67 || view.getUint32(4, true) !== 2 || view.getUint32(8, true) !== bytes.length)
    throw new ModelError("Choose a binary glTF 2.0 (.glb) model.");
  let json = null;
  let bin = null;
  for (let at = 12; at < bytes.length; ) {
    if (at + 8 > bytes.length) throw new ModelError("This model is incomplete. Export it again as GLB.");
    const length = view.getUint32(at, true);
    const type = view.getUint32(at + 4, true);
    if (length % 4 !== 0 || at + 8 + length > bytes.length) throw new ModelError("This model contains an invalid data chunk.");
    const chunk = bytes.subarray(at + 8, at + 8 + length);
    if (type === 0x4e4f534a) {
      if (json || at !== 12 || length > 8388608) throw new ModelError("This model has an invalid scene description.");
      try {
        json = JSON.parse(new TextDecoder().decode(chunk));
      } catch {
        throw new ModelError("This model has an invalid scene description.");
      }
    } else if (type === 0x004e4942) {
      if (bin) throw new ModelError("This model has duplicate geometry chunks.");
      bin = chunk;
    }
    at += 8 + length;
  }
  if (!json || typeof json !== "object") throw new ModelError("This model has an invalid scene description.");
  if (!json.asset || json.asset.version !== "2.0") throw new ModelError("This model needs glTF version 2.0.");
  for (const list of ["buffers", "images", "accessors", "nodes", "bufferViews"]) {
    if (json[list] !== undefined && !arrayOfObjects(json[list])) throw new ModelError("This model has an invalid or oversized scene.");
  }
  const buffers = json.buffers || [];
  if (buffers.length !== 1 || buffers[0].uri !== undefined || !bin || buffers[0].byteLength > bin.length)
    throw new ModelError("Export a self-contained GLB with its geometry embedded.");
  const images = json.images || [];
  const views = json.bufferViews || [];
  if (images.length > 128) throw new ModelError("Export a self-contained GLB with PNG, JPEG or WebP textures embedded.");
  let pixels = 0;
  for (const image of images) {
    if (image.uri !== undefined || !["image/png", "image/jpeg", "image/webp"].includes(image.mimeType))
      throw new ModelError("Export a self-contained GLB with PNG, JPEG or WebP textures embedded.");
    const range = views[image.bufferView];
    const start = range ? range.byteOffset || 0 : -1;
    if (!range || start < 0 || start + range.byteLength > bin.length) throw new ModelError("This model has an invalid embedded texture range.");
    const size = pictureSize(bin.subarray(start, start + range.byteLength));
    if (!size) throw new ModelError("This model has an unreadable embedded texture.");
    pixels += size[0] * size[1];
    if (size[0] > 8192 || size[1] > 8192 || pixels > 64000000) throw new ModelError("Export smaller reference textures (up to 8192 pixels).");
  }
  let counts = 0;
  for (const accessor of json.accessors || []) {
    counts += accessor.count || 0;
    if (accessor.count > 2000000 || counts > 4000000)
      throw new ModelError("This model is too detailed for an interactive reference. Export a lighter copy.");
  }
  const nodes = json.nodes || [];
  const depthOf = new Map();
  const walk = (index, depth, path) => {
    if (!Number.isInteger(index) || index < 0 || index >= nodes.length || path.has(index) || depth > 64)
      throw new ModelError("This model has an invalid scene hierarchy.");
    path.add(index);
    for (const child of nodes[index].children || []) walk(child, depth + 1, path);
    path.delete(index);
    depthOf.set(index, depth);
  };
  for (let i = 0; i < nodes.length; i++) if (!depthOf.has(i)) walk(i, 0, new Set());
}

function button(className, labels, key, onPress) {
  const b = document.createElement("button");
  b.type = "button";
  b.className = className;
  const label = labels[key] || key;
  b.textContent = GLYPHS[key] || label;
  b.setAttribute("aria-label", label);
  b.title = label;
  b.addEventListener("click", onPress);
  return b;
}

let live = null;  // the one running viewer

function bind(figure, record) {
  const labels = record.labels && typeof record.labels === "object" ? record.labels : {};
  const label = (key) => (typeof labels[key] === "string" && labels[key]) || key;
  let poster = null;
  if (typeof record.poster === "string" && /^data:image\/(png|jpeg|webp);base64,/.test(record.poster)) {
    poster = document.createElement("img");
    poster.className = "reader-model-poster";
    poster.alt = "";
    poster.src = record.poster;
    figure.append(poster);
  }
  const start = button("reader-model-start", labels, "open", () => open());
  start.textContent = label("open");
  const status = document.createElement("p");
  status.className = "reader-model-status";
  status.setAttribute("role", "status");
  status.setAttribute("aria-live", "polite");
  figure.append(start, status);

  let viewer = null;
  function open() {
    if (live && live !== viewer) live.close();
    status.textContent = label("loading");
    start.hidden = true;
    if (poster) poster.hidden = true;
    viewer = show(figure, record, label, status, () => {
      start.hidden = false;
      if (poster) poster.hidden = false;
      viewer = null;
      start.focus();
    });
    live = viewer;
  }
}

function show(figure, record, label, status, onClosed) {
  const stage = document.createElement("div");
  stage.className = "reader-model-stage";
  stage.tabIndex = 0;
  stage.setAttribute("role", "group");
  stage.setAttribute("aria-label", label("hint"));
  const tools = document.createElement("div");
  tools.className = "reader-model-tools";
  tools.setAttribute("role", "group");
  tools.setAttribute("aria-label", label("controls"));
  figure.append(stage, tools);

  let renderer = null;
  let frame = 0;
  let dialog = null;
  let observer = null;
  const disposers = [];
  const viewer = { close, expanded: () => dialog !== null, expand: () => expand(), collapse: () => collapse() };

  function fail(message) {
    status.textContent = message || label("error");
    close(false);
  }

  function close(clearStatus = true) {
    if (!renderer && !stage.isConnected) return;
    cancelAnimationFrame(frame);
    if (observer) observer.disconnect();
    document.removeEventListener("visibilitychange", onVisibility);
    for (const dispose of disposers) dispose();
    if (renderer) {
      renderer.dispose();
      renderer.forceContextLoss();
      renderer = null;
    }
    if (dialog) collapse();
    stage.remove();
    tools.remove();
    if (clearStatus) status.textContent = "";
    if (live === viewer) live = null;
    onClosed();
  }
  const onVisibility = () => {
    if (document.hidden) close();
  };

  let bytes;
  try {
    bytes = bytesOf(record.data);
    checkGlb(bytes);
  } catch (error) {
    fail(error instanceof ModelError ? error.message : null);
    return viewer;
  }

  try {
    renderer = new WebGLRenderer({ antialias: true, alpha: true, preserveDrawingBuffer: true });
  } catch {
    fail(null);
    return viewer;
  }
  renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 2));
  renderer.outputColorSpace = SRGBColorSpace;
  renderer.toneMapping = ACESFilmicToneMapping;
  renderer.toneMappingExposure = 0.95;
  stage.append(renderer.domElement);
  renderer.domElement.addEventListener("webglcontextlost", () => fail(null));

  const scene = new Scene();
  scene.background = new Color(0xf4f2ed);
  const environment = new PMREMGenerator(renderer);
  const room = environment.fromScene(new RoomEnvironment(), 0.04);
  scene.environment = room.texture;
  scene.environmentIntensity = 0.75;
  disposers.push(() => {
    room.dispose();
    environment.dispose();
  });
  scene.add(new HemisphereLight(0xe9f4ff, 0x85725b, 1));
  const sun = new DirectionalLight(0xfff4df, 1.8);
  sun.position.set(4, 7, 5);
  scene.add(sun);
  const camera = new PerspectiveCamera(38, 1, 0.01, 100);
  const controls = new OrbitControls(camera, renderer.domElement);
  controls.enableDamping = true;
  controls.enableZoom = false;
  controls.autoRotateSpeed = 0.7;
  disposers.push(() => controls.dispose());

  let fitDistance = 10;
  const direction = new Vector3(0.7, 0.45, 0.85).normalize();
  const clock = new Clock();
  let mixer = null;
  let playing = false;
  let dirty = true;

  const resize = () => {
    if (!renderer) return;
    const width = Math.max(200, stage.clientWidth || figure.clientWidth || 640);
    const height = Math.max(200, stage.clientHeight || Math.round(width * 0.6));
    renderer.setSize(width, height, false);
    renderer.domElement.style.width = "100%";
    renderer.domElement.style.height = "100%";
    camera.aspect = width / height;
    camera.updateProjectionMatrix();
    dirty = true;
  };
  const setDistance = (distance) => {
    const clamped = Math.min(Math.max(distance, 0.3), Math.max(35, fitDistance * 3));
    const offset = camera.position.clone().sub(controls.target).setLength(clamped);
    camera.position.copy(controls.target).add(offset);
    controls.update();
    dirty = true;
  };
  const fit = () => {
    controls.target.set(0, 0, 0);
    camera.position.copy(direction).multiplyScalar(fitDistance);
    controls.minDistance = 0.3;
    controls.maxDistance = Math.max(35, fitDistance * 3);
    controls.update();
    dirty = true;
  };
  const zoom = (factor) => setDistance(camera.position.distanceTo(controls.target) * factor);
  const turn = (azimuth, polar) => {
    const offset = camera.position.clone().sub(controls.target);
    offset.applyAxisAngle(new Vector3(0, 1, 0), azimuth);
    const side = new Vector3().crossVectors(offset, new Vector3(0, 1, 0)).normalize();
    if (side.lengthSq() > 0) offset.applyAxisAngle(side, polar);
    camera.position.copy(controls.target).add(offset);
    controls.update();
    dirty = true;
  };
  controls.addEventListener("change", () => {
    dirty = true;
  });
  stage.addEventListener("keydown", (event) => {
    const keys = {
      f: fit,
      "+": () => zoom(0.85),
      "=": () => zoom(0.85),
      "-": () => zoom(1.18),
      ArrowLeft: () => turn(0.1, 0),
      ArrowRight: () => turn(-0.1, 0),
      ArrowUp: () => turn(0, 0.1),
      ArrowDown: () => turn(0, -0.1),
    };
    if (event.key === "Escape") {
      event.preventDefault();
      if (dialog) collapse();
      else close();
      return;
    }
    const action = keys[event.key];
    if (action) {
      event.preventDefault();
      action();
    }
  });

  function expand() {
    dialog = document.createElement("dialog");
    dialog.className = "reader-model-dialog";
    dialog.setAttribute("aria-label", figure.querySelector("figcaption")?.textContent || "");
    figure.before(dialog);
    dialog.append(figure);
    dialog.addEventListener("cancel", (event) => {
      event.preventDefault();
      collapse();
    });
    dialog.showModal();
    expandButton.textContent = GLYPHS.collapse;
    expandButton.setAttribute("aria-label", label("collapse"));
    expandButton.title = label("collapse");
    resize();
    stage.focus();
  }
  function collapse() {
    if (!dialog) return;
    const holder = dialog;
    dialog = null;
    holder.close();
    holder.replaceWith(figure);
    expandButton.textContent = GLYPHS.expand;
    expandButton.setAttribute("aria-label", label("expand"));
    expandButton.title = label("expand");
    resize();
    stage.focus();
  }
  const expandButton = button("reader-model-expand", record.labels || {}, "expand", () => (dialog ? collapse() : expand()));
  tools.append(
    expandButton,
    button("reader-model-close", record.labels || {}, "close", () => close()),
    button("reader-model-fit", record.labels || {}, "fit", fit),
    button("reader-model-zoom-in", record.labels || {}, "zoomIn", () => zoom(0.85)),
    button("reader-model-zoom-out", record.labels || {}, "zoomOut", () => zoom(1.18)),
    button("reader-model-rotate", record.labels || {}, "rotate", () => {
      controls.autoRotate = !controls.autoRotate;
      dirty = true;
    }),
  );

  const tick = () => {
    if (!renderer) return;
    const delta = clock.getDelta();
    if (mixer && playing) {
      mixer.update(delta);
      dirty = true;
    }
    if (controls.autoRotate || controls.enableDamping) controls.update();
    if (dirty || controls.autoRotate) {
      renderer.render(scene, camera);
      dirty = false;
    }
    frame = requestAnimationFrame(tick);
  };

  // Only blob: addresses, made by the loader from the embedded data, are ever requested.
  const manager = new LoadingManager();
  manager.setURLModifier((url) => (url.startsWith("blob:") ? url : "data:,"));
  new GLTFLoader(manager).parse(
    bytes.buffer,
    "",
    (gltf) => {
      if (!renderer) return;
      const model = gltf.scene;
      const box = new Box3().setFromObject(model);
      const size = box.getSize(new Vector3());
      const largest = Math.max(size.x, size.y, size.z) || 1;
      model.scale.multiplyScalar(4 / largest);
      model.position.sub(box.getCenter(new Vector3()).multiplyScalar(4 / largest));
      scene.add(model);
      const radius = new Box3().setFromObject(model).getBoundingSphere(new Sphere()).radius || 2;
      fitDistance = (radius * 1.12) / Math.sin((camera.fov * Math.PI) / 360);
      if (gltf.animations.length > 0) {
        mixer = new AnimationMixer(model);
        const chooser = document.createElement("select");
        chooser.className = "reader-model-animation";
        chooser.setAttribute("aria-label", label("animation"));
        gltf.animations.forEach((clip, n) => {
          const option = document.createElement("option");
          option.value = String(n);
          option.textContent = clip.name || `${label("animation")} ${n + 1}`;
          chooser.append(option);
        });
        let action = mixer.clipAction(gltf.animations[0]);
        chooser.addEventListener("change", () => {
          action.stop();
          action = mixer.clipAction(gltf.animations[Number(chooser.value)]);
          if (playing) action.play();
        });
        const toggle = button("reader-model-play", record.labels || {}, "play", () => {
          playing = !playing;
          if (playing) action.play();
          else action.paused = !action.paused;
          const key = playing ? "pause" : "play";
          toggle.textContent = GLYPHS[key];
          toggle.setAttribute("aria-label", label(key));
          toggle.title = label(key);
        });
        tools.append(chooser, toggle);
      }
      resize();
      fit();
      renderer.render(scene, camera);
      status.textContent = label("hint");
      figure.dataset.modelReady = "true";
      frame = requestAnimationFrame(tick);
      stage.focus();
    },
    () => fail(null),
  );

  document.addEventListener("visibilitychange", onVisibility);
  if ("IntersectionObserver" in window) {
    observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => !e.isIntersecting) && !dialog) close();
      },
      { rootMargin: "300px" },
    );
    observer.observe(figure);
  }
  window.addEventListener("resize", resize);
  disposers.push(() => window.removeEventListener("resize", resize));
  return viewer;
}

// Printing shows a picture of the current frame in place of the live stage; the page prints
// with the figure in its place, and afterwards the expanded view and the focus come back.
let beforePrint = null;
window.addEventListener("beforeprint", () => {
  beforePrint = { focus: document.activeElement, viewer: live && live.expanded() ? live : null };
  if (beforePrint.viewer) beforePrint.viewer.collapse();
  const canvas = document.querySelector(".reader-model-stage canvas");
  if (!canvas) return;
  const figure = canvas.closest("figure");
  const picture = document.createElement("img");
  picture.className = "reader-model-print-image";
  picture.alt = "";
  picture.src = canvas.toDataURL("image/png");
  figure.append(picture);
  figure.classList.add("reader-model-print-captured");
});
window.addEventListener("afterprint", () => {
  for (const picture of document.querySelectorAll(".reader-model-print-image")) {
    picture.closest("figure")?.classList.remove("reader-model-print-captured");
    picture.remove();
  }
  const kept = beforePrint;
  beforePrint = null;
  if (!kept) return;
  if (kept.viewer && kept.viewer === live) kept.viewer.expand();
  if (kept.focus && kept.focus.isConnected && typeof kept.focus.focus === "function") kept.focus.focus();
});

function start() {
  const data = document.getElementById("reader-model-data");
  if (!data) return;
  let records;
  try {
    records = JSON.parse(data.textContent);
  } catch {
    return;
  }
  if (!Array.isArray(records) || records.length > 4) return;
  for (const record of records) {
    if (!record || typeof record.id !== "string" || !/^reader-model-[1-9][0-9]*$/.test(record.id)) continue;
    const figures = [...document.querySelectorAll("figure.reader-model")].filter((f) => f.dataset.model === record.id);
    if (figures.length === 1) bind(figures[0], record);
  }
}

if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
else start();
